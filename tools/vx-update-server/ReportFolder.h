#pragma once

// The folder where the stand-in server keeps what the sites tell it: every
// error report, remote log line and notification as a file of its own,
// holding the request's line of the request log (JSON) and named
//   YYYYMMDD-HHMMSS-NNNNNN-KIND.json
// (UTC time of receipt, a running number, KIND "report", "log" or
// "notice"), so that the names sort in the order received. A file is
// written under a temporary name and renamed, so a reader never sees half
// of one; an existing file is never overwritten.

#include "RequestLog.h"

#include <filesystem>
#include <mutex>
#include <string>

namespace vxserver {

class ReportFolder {
public:
    // Empty Folder: nothing is kept.
    explicit ReportFolder(std::filesystem::path Folder);

    bool IsOn() const { return !Folder_.empty(); }
    // Keeps Request when it is a report, a log line or a notification.
    void Keep(const LoggedRequest& Request);

private:
    std::filesystem::path Folder_;
    std::mutex Mutex_;
    unsigned long Next_ = 1;
};

} // namespace vxserver
