// A program run as a child through the shell, with what it printed and its
// exit code; the shell quoting of its words.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace childrun {

// Text as one word for the shell.
inline std::string ShellQuoted(const std::string& Text) {
    std::string quoted = "'";
    for (char c : Text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct Result {
    int Exit = -1; // -1 when the child did not end by itself
    std::string Out;
    std::string Err; // empty when MergeErrors
};

inline std::string FileText(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs Command (already quoted for the shell) with Input as its standard
// input; its output and errors go through files in Folder, the errors with
// the output when MergeErrors.
inline Result Run(const std::string& Command, const std::string& Folder,
                  const std::string& Input = "", bool MergeErrors = false) {
    const std::string in = Folder + "/child-stdin";
    const std::string out = Folder + "/child-stdout";
    const std::string err = Folder + "/child-stderr";
    std::ofstream(in, std::ios::binary) << Input;
    const std::string line = Command + " <" + ShellQuoted(in) + " >" + ShellQuoted(out) +
                             (MergeErrors ? " 2>&1" : " 2>" + ShellQuoted(err));
    const int status = std::system(line.c_str());
    Result result;
    result.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Out = FileText(out);
    if (!MergeErrors) result.Err = FileText(err);
    return result;
}

} // namespace childrun
