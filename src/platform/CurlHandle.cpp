#include "platform/CurlHandle.h"

#include "platform/Termination.h"

#include <sys/socket.h>

#include <cctype>
#include <mutex>
#include <string_view>

namespace platform {

namespace {

// Whether Url starts with the scheme "https:" (in any case of letters).
bool IsHttpsUrl(const std::string& Url) {
    constexpr std::string_view kScheme = "https:";
    if (Url.size() < kScheme.size()) return false;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(Url[i])) != kScheme[i]) return false;
    return true;
}

// Sockets of transfers are close-on-exec: a program the run starts while a
// transfer is open never holds its connection.
curl_socket_t OpenSocket(void*, curlsocktype, curl_sockaddr* Address) {
    return ::socket(Address->family, Address->socktype | SOCK_CLOEXEC, Address->protocol);
}

// A termination request aborts every transfer (curl asks about once a
// second even while no bytes arrive).
int AbortOnTermination(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return TerminationRequested() ? 1 : 0;
}

} // namespace

CurlPtr NewCurlHandle() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return CurlPtr(curl_easy_init());
}

std::string TransferError(CURLcode Code, const char* ErrorBuffer) {
    if (Code == CURLE_TOO_MANY_REDIRECTS)
        return "the address was redirected more than " + std::to_string(kMaxRedirects) +
               " times (a redirect loop?)";
    return ErrorBuffer[0] ? ErrorBuffer : curl_easy_strerror(Code);
}

bool MakeHeaderList(const std::vector<std::string>& Headers, CurlListPtr& List) {
    for (const std::string& header : Headers) {
        curl_slist* grown = curl_slist_append(List.get(), header.c_str());
        if (!grown) return false;
        List.release();
        List.reset(grown);
    }
    return true;
}

void SetTransferOptions(CURL* Handle, const std::string& Url, const HttpOptions& Options,
                        curl_slist* Headers, char* ErrorBuffer) {
    ErrorBuffer[0] = '\0';
    curl_easy_setopt(Handle, CURLOPT_URL, Url.c_str());
    curl_easy_setopt(Handle, CURLOPT_ERRORBUFFER, ErrorBuffer);
    curl_easy_setopt(Handle, CURLOPT_NOSIGNAL, 1L);
    // Every address of the program is the update server's or comes from its
    // list: HTTP and HTTPS only, never a local file or another protocol, and
    // a redirect never leaves HTTPS once a transfer starts on it.
    curl_easy_setopt(Handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(Handle, CURLOPT_REDIR_PROTOCOLS_STR, IsHttpsUrl(Url) ? "https" : "http,https");
    curl_easy_setopt(Handle, CURLOPT_OPENSOCKETFUNCTION, OpenSocket);
    curl_easy_setopt(Handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(Handle, CURLOPT_XFERINFOFUNCTION, AbortOnTermination);
    curl_easy_setopt(Handle, CURLOPT_FOLLOWLOCATION, Options.FollowRedirects ? 1L : 0L);
    // An address that redirects to itself must not go on until curl's own
    // header cap ends it.
    curl_easy_setopt(Handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(Handle, CURLOPT_CONNECTTIMEOUT, Options.ConnectTimeoutSeconds);
    curl_easy_setopt(Handle, CURLOPT_TIMEOUT, Options.TotalTimeoutSeconds);
    if (Options.LowSpeedSeconds > 0) {
        curl_easy_setopt(Handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(Handle, CURLOPT_LOW_SPEED_TIME, Options.LowSpeedSeconds);
    }
    curl_easy_setopt(Handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(Handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!Options.UserAgent.empty())
        curl_easy_setopt(Handle, CURLOPT_USERAGENT, Options.UserAgent.c_str());
    if (Headers) curl_easy_setopt(Handle, CURLOPT_HTTPHEADER, Headers);
}

} // namespace platform
