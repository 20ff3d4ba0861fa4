#pragma once

// The request log of the stand-in server: one JSON object per line and
// request, appended and flushed at once:
//   {"method":"POST","path":"/scripts/sendmail.php","query":{...},"form":{...},
//    "user_agent":"...","range":"bytes=N-"}
// "query" holds the decoded query parameters, "form" the decoded fields of a
// multipart or URL-encoded form body, "range" the Range header (only when the
// request has one). Texts that are not valid UTF-8 are read
// as code page 1251, the code page of the updater's reports.

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace vxserver {

struct LoggedRequest {
    std::string Method;
    std::string Path;
    std::map<std::string, std::string> Query;
    std::map<std::string, std::string> Form;
    std::string UserAgent;
    // The Range header; empty when the request has none.
    std::string Range;
};

// One request as its line of the log (without the line break).
std::string RequestJson(const LoggedRequest& Request);

class RequestLog {
public:
    // Empty Path: nothing is written.
    explicit RequestLog(const std::string& Path);
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    bool IsOpen() const { return File_ != nullptr; }
    void Append(const LoggedRequest& Request);

private:
    std::mutex Mutex_;
    std::FILE* File_ = nullptr;
};

} // namespace vxserver
