#pragma once

// The libcurl pieces every transfer of the program shares: owners of the
// easy handle and of a header list, the one-time global set-up, and the
// options that make a transfer behave the same everywhere (HTTP and HTTPS
// only, time-outs, the low-speed abort, TLS verification, redirects, user
// agent, headers, close-on-exec sockets, the abort on a termination request).

#include "platform/Http.h"

#include <curl/curl.h>

#include <memory>
#include <string>
#include <vector>

namespace platform {

struct CurlDeleter {
    void operator()(CURL* Handle) const { curl_easy_cleanup(Handle); }
};
struct CurlListDeleter {
    void operator()(curl_slist* List) const { curl_slist_free_all(List); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;
using CurlListPtr = std::unique_ptr<curl_slist, CurlListDeleter>;

// A new easy handle (libcurl initialised once per process); empty when
// libcurl cannot make one.
CurlPtr NewCurlHandle();

// The most redirects a transfer follows.
inline constexpr long kMaxRedirects = 10;

// The message of a failed transfer: curl's error buffer, else its text of
// the code; a redirect loop is named as such.
std::string TransferError(CURLcode Code, const char* ErrorBuffer);

// Headers ("Name: value") as a curl list; false when out of memory.
bool MakeHeaderList(const std::vector<std::string>& Headers, CurlListPtr& List);

// Sets the address and the shared options of Options on Handle. A caller
// that sets a transfer-info callback of its own checks TerminationRequested
// in it. ErrorBuffer
// (CURL_ERROR_SIZE bytes) and Headers must outlive the transfer.
void SetTransferOptions(CURL* Handle, const std::string& Url, const HttpOptions& Options,
                        curl_slist* Headers, char* ErrorBuffer);

} // namespace platform
