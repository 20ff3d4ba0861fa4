// The parser of the 7-Zip program's technical listing, on any text: it either
// reads the listing or refuses it with its own error, and never crashes.
#include "platform/SevenZipListing.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);
    try {
        for (const platform::SevenZipItem& item : platform::ParseSevenZipListing(text).Items)
            platform::IsUnsafeItemPath(item.Path);
    } catch (const platform::ListingError&) {
        // A malformed listing is refused; that is the expected answer.
    }
    platform::IsUnsafeItemPath(text);
    return 0;
}
