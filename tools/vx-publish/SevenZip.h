#pragma once

// The 7-Zip program as a child process. The password reaches it through its
// standard input only: it is never on the child's command line and never in
// its environment.

#include <string>
#include <vector>

namespace publish {

struct SevenZipRun {
    // Program names tried in turn (looked up in PATH).
    std::vector<std::string> Programs = {"7zz", "7z"};
    // The child's working folder; empty: this process's.
    std::string WorkDir;
    // Environment variables the child does not get.
    std::vector<std::string> DropEnv;
};

// The path of the first of Run.Programs found; throws std::runtime_error
// when there is none.
std::string ArchiverPath(const SevenZipRun& Run);

// Makes Archive (7z, encrypted headers) of Files, named as given relative to
// WorkDir. An existing Archive is replaced. Throws std::runtime_error with
// 7-Zip's exit code when it fails.
void MakeEncryptedArchive(const SevenZipRun& Run, const std::string& Archive,
                          const std::vector<std::string>& Files, const std::string& Password);

} // namespace publish
