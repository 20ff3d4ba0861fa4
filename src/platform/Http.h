#pragma once

// HTTP over libcurl for the run: a GET into memory and a multipart form POST.
// TLS certificates are verified; proxies follow the environment (curl's own
// rules). Every transfer has a connect time-out and aborts when no bytes
// arrive for a while, so a dead server never holds a run up.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct HttpOptions {
    std::string UserAgent;
    // Extra request headers, "Name: value".
    std::vector<std::string> Headers;
    long ConnectTimeoutSeconds = 10;
    // The whole transfer; 0: no limit.
    long TotalTimeoutSeconds = 0;
    // Aborted when fewer than one byte per second arrives for this long; 0: never.
    long LowSpeedSeconds = 60;
    bool FollowRedirects = false;
    // A body larger than this ends the transfer with an error; 0: no limit.
    std::size_t MaxBytes = 0;
};

struct HttpResult {
    // The HTTP status, or -1 when the transfer failed (Error says why).
    long Status = -1;
    std::string Body;
    std::string Error;

    bool Ok() const { return Status >= 200 && Status < 300; }
};

using FormFields = std::vector<std::pair<std::string, std::string>>;

HttpResult HttpGet(const std::string& Url, const HttpOptions& Options = {});
// A multipart/form-data POST of Fields, in order.
HttpResult PostForm(const std::string& Url, const FormFields& Fields,
                    const HttpOptions& Options = {});

// Text escaped as a URL query value (RFC 3986 unreserved characters stay; a
// blank becomes %20).
std::string UrlEscape(const std::string& Text);

} // namespace platform
