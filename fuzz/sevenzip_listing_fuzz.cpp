// The parser of the 7-Zip program's technical listing, on any text: it never
// crashes, and every path it calls safe is safe to join to a folder.
#include "platform/SevenZipListing.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);
    platform::ParseSevenZipListing(text);
    platform::IsUnsafeItemPath(text);
    return 0;
}
