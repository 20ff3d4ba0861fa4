#pragma once

// The run's log file: every line of the run's log (markers included), one file
// line per log line with its control characters escaped, UTF-8, written
// through at once so that a killed run still leaves its account. The file is
// renoval-YYYYMMDD-HHMMSS.log in the log folder of the settings; the folder keeps the newest
// KeepLogs such files. A folder or file that cannot be written never fails the run: the log goes on
// in memory, and the trouble is told once.

#include <functional>
#include <string>
#include <vector>

namespace platform {
struct RenovalSettings;
}

namespace updaterun {

class TRunLogFile {
public:
    // Settings: read when the first line arrives (the window reads its
    // settings only after its first line).
    explicit TRunLogFile(std::function<platform::RenovalSettings()> Settings);
    ~TRunLogFile();
    TRunLogFile(const TRunLogFile&) = delete;
    TRunLogFile& operator=(const TRunLogFile&) = delete;

    // Writes Line; the first call opens the file. Returns a notice for the
    // visible log when the file cannot be written (once), else empty.
    std::string Write(const std::string& Line);
    // Secrets masked in every line from now on (beside those of the settings).
    void AddSecrets(const std::vector<std::string>& Secrets);

    // The file being written; empty before the first line or when none could
    // be opened.
    const std::string& Path() const { return Path_; }

private:
    std::string Open();

    std::function<platform::RenovalSettings()> Settings_;
    std::vector<std::string> Secrets_;
    bool Tried_ = false;
    bool Failed_ = false;
    int Fd_ = -1;
    std::string Path_;
};

// The log files of Folder (renoval-YYYYMMDD-HHMMSS[-N].log), newest first.
std::vector<std::string> RunLogFiles(const std::string& Folder);

} // namespace updaterun
