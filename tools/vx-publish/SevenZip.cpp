/*
 * Runs 7-Zip as a child process to make an encrypted archive. MakeEncryptedArchive checks its
 * input, finds the program through ArchiverPath, removes an old archive, and passes the password
 * as one line on standard input. Failure to start and a nonzero exit code both become exceptions,
 * the latter with the end of the child's error output.
 */
#include "SevenZip.h"

#include "platform/ChildProcess.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace publish {

namespace {

// 7-Zip reads a name beginning with "@" as a list file; "./" keeps it a name.
std::string LiteralName(const std::string& Name) {
    return !Name.empty() && Name.front() == '@' ? "./" + Name : Name;
}

// The child's last lines of standard error, for the message of a failure.
std::string Tail(const std::string& Errors) {
    const auto end = Errors.find_last_not_of(" \r\n");
    if (end == std::string::npos) return {};
    const std::string text = Errors.substr(0, end + 1);
    // Keeps the end, where the final error stands: of 1000 characters the last 300 remain, after
    // "...".
    return text.size() > 300 ? "..." + text.substr(text.size() - 300) : text;
}

} // namespace

std::string ArchiverPath(const SevenZipRun& Run) {
    for (const std::string& program : Run.Programs) {
        const std::string path = platform::FindProgram(program);
        if (!path.empty()) return path;
    }
    throw std::runtime_error("no 7-Zip program found (tried 7zz and 7z)");
}

void MakeEncryptedArchive(const SevenZipRun& Run, const std::string& Archive,
                          const std::vector<std::string>& Files, const std::string& Password) {
    if (Password.empty()) throw std::runtime_error("the package password is empty");
    // The password is sent as one line, so a line break inside it would end it early.
    if (Password.find_first_of("\r\n") != std::string::npos)
        throw std::runtime_error("the package password must be one line");
    if (Files.empty()) throw std::runtime_error("no files for the package");
    const std::string path = ArchiverPath(Run);
    // Made absolute because the child runs in Run.WorkDir, where a relative path would mean
    // another place.
    const std::filesystem::path archive = std::filesystem::absolute(Archive);
    std::error_code ec;
    std::filesystem::remove(archive, ec); // 7-Zip would add to an existing archive

    // "-p" without a value makes 7-Zip read the password from standard input.
    std::vector<std::string> args = {path, "a",     "-t7z",  "-mhe=on", "-p",
                                     "-y", "-bso0", "-bsp0", "--",      archive.string()};
    // The names follow "--", so one that begins with "-" is not read as a switch; "@" needs
    // LiteralName.
    for (const std::string& f : Files)
        args.push_back(LiteralName(f));

    const std::string program = std::filesystem::path(path).filename().string();
    platform::ChildProcess child;
    child.WorkDir = Run.WorkDir;
    child.DropEnv = Run.DropEnv;
    const auto result = child.Run(path, args, {}, Password + "\n", [](std::string_view) {});
    if (result.StartError != 0)
        throw std::runtime_error(program +
                                 " cannot be started: " + std::strerror(result.StartError));
    // Any nonzero code is a failure, 7-Zip's code 1 for warnings included.
    if (result.ExitCode != 0) {
        const std::string detail = Tail(result.Error);
        throw std::runtime_error(program + " failed with exit code " +
                                 std::to_string(result.ExitCode) +
                                 (detail.empty() ? "" : ": " + detail));
    }
}

} // namespace publish
