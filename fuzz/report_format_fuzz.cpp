// The error report's forms against standard decoders: the gzip member reads
// back with zlib's gzip reader, the Base64 lines with nettle's decoder.
#include "platform/Signature.h"
#include "support/Gzip.h"
#include "support/MimeBase64.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    std::string member = text;
    support::GzipText(member);
    if (text.empty()) {
        if (!member.empty()) std::abort();
    } else {
        const support::GunzipResult read = support::Gunzip(member);
        if (read.Outcome != support::GunzipOutcome::Whole || read.Data != text) std::abort();
    }
    const std::string lines = support::Base64Encode(text);
    if (platform::Base64Decode(lines) != text) std::abort();
    for (std::size_t at = 0; (at = lines.find("\r\n", at)) != std::string::npos; at += 2)
        if (at % 78 != 76) std::abort(); // 76 characters, then CR LF
    return 0;
}
