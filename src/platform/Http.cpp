/*
 * Sends GET and multipart form requests through libcurl and gathers the reply in an HttpResult.
 * Both request functions create a handle, set what is special to their method and leave the rest
 * to Perform, which adds the shared options, runs the transfer and turns a failure into status -1
 * with a message. The body arrives in pieces through a callback that also enforces the size limit.
 */
#include "platform/Http.h"

#include "platform/CurlHandle.h"

#include <memory>

namespace platform {

namespace {

struct MimeDeleter {
    void operator()(curl_mime* Mime) const { curl_mime_free(Mime); }
};
using MimePtr = std::unique_ptr<curl_mime, MimeDeleter>;

struct Sink {
    std::string* Body;
    std::size_t MaxBytes;
    bool TooLarge = false;
};

// Called by libcurl for each piece of the body. Returning fewer bytes than were offered makes
// libcurl stop the transfer.
size_t WriteBody(char* Data, size_t Size, size_t Count, void* User) {
    auto* sink = static_cast<Sink*>(User);
    const size_t bytes = Size * Count;
    // A limit of 0 means none. With a limit of 100 and 90 bytes held, a piece of 20 is refused
    // whole and the body stays at 90.
    if (sink->MaxBytes != 0 && sink->Body->size() + bytes > sink->MaxBytes) {
        sink->TooLarge = true;
        return 0; // ends the transfer with a write error
    }
    sink->Body->append(Data, bytes);
    return bytes;
}

// Runs a prepared transfer and collects status, body and error.
HttpResult Perform(CURL* Handle, const std::string& Url, const HttpOptions& Options) {
    HttpResult result;
    char error[CURL_ERROR_SIZE] = {};
    Sink sink{&result.Body, Options.MaxBytes};
    CurlListPtr headers;
    if (!MakeHeaderList(Options.Headers, headers)) {
        result.Error = "out of memory";
        return result;
    }
    // libcurl keeps pointers to the header list, the error buffer and the sink instead of copying
    // them, so these locals must live until the transfer is over.
    SetTransferOptions(Handle, Url, Options, headers.get(), error);
    curl_easy_setopt(Handle, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(Handle, CURLOPT_WRITEDATA, &sink);

    const CURLcode code = curl_easy_perform(Handle);
    if (code != CURLE_OK) {
        result.Status = -1;
        // libcurl sees the refused piece only as a write error; the flag lets the message name the
        // real reason.
        result.Error = sink.TooLarge
                           ? "the reply exceeds " + std::to_string(Options.MaxBytes) + " bytes"
                           : TransferError(code, error);
        return result;
    }
    long status = 0;
    curl_easy_getinfo(Handle, CURLINFO_RESPONSE_CODE, &status);
    result.Status = status;
    return result;
}

} // namespace

HttpResult HttpGet(const std::string& Url, const HttpOptions& Options) {
    CurlPtr handle = NewCurlHandle();
    if (!handle) return HttpResult{-1, {}, "cannot start an HTTP transfer"};
    curl_easy_setopt(handle.get(), CURLOPT_HTTPGET, 1L);
    return Perform(handle.get(), Url, Options);
}

HttpResult PostForm(const std::string& Url, const FormFields& Fields, const HttpOptions& Options) {
    CurlPtr handle = NewCurlHandle();
    if (!handle) return HttpResult{-1, {}, "cannot start an HTTP transfer"};
    // Declared after the handle and so freed before it; the handle uses the form until the
    // transfer has ended.
    MimePtr mime(curl_mime_init(handle.get()));
    if (!mime) return HttpResult{-1, {}, "out of memory"};
    for (const auto& [name, value] : Fields) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        if (!part) return HttpResult{-1, {}, "out of memory"};
        curl_mime_name(part, name.c_str());
        // The size is passed along, so a value may contain zero bytes; a name ends at its first
        // one.
        curl_mime_data(part, value.data(), value.size());
    }
    curl_easy_setopt(handle.get(), CURLOPT_MIMEPOST, mime.get());
    return Perform(handle.get(), Url, Options);
}

std::string UrlEscape(const std::string& Text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(Text.size());
    // Unsigned, so that bytes from 0x80 up give a valid index into the digits: 0xC3 becomes "%C3".
    // A space becomes "%20", not "+".
    for (const unsigned char c : Text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 0x0F];
        }
    }
    return escaped;
}

} // namespace platform
