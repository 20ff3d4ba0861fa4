// The text, path and version routines on arbitrary text.
#include "support/StringFuncs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// Cuts each input into two halves and feeds them to the path, version and token routines, aborting
// when a checked property fails; calls whose results are ignored are only run for crashes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    const std::size_t half = text.size() / 2;
    const std::string a = text.substr(0, half);
    const std::string b = text.substr(half);

    support::DatabasePath path;
    if (support::SplitDatabasePath(text, path) &&
        path.Server.size() + path.FilePath.size() > text.size())
        std::abort();

    // Comparing is antisymmetric and a version equals itself.
    const int ab = support::CompareVersion(a, b);
    // Exact negation is required, so the two results must match in magnitude as well as sign.
    if (ab != -support::CompareVersion(b, a)) std::abort();
    if (support::CompareVersion(a, a) != 0) std::abort();
    support::SortableVersion(text);

    const std::string delim = text.empty() ? std::string(".") : text.substr(0, 1);
    const int count = support::TokenCount(b, delim);
    // Runs from index 0 to one past the count to cover both ends; the cap of 64 bounds the work.
    for (int n = 0; n <= count + 1 && n < 64; ++n)
        support::GetToken(b, delim, n);
    support::PosFrom(a, b, static_cast<int>(Size % 7));
    return 0;
}
