// The decision on a package reply: any status, Content-Range, length, file
// size and first total. An accepted partial reply continues the file
// exactly where it ends, and its total is the first reply's when that is known.
#include "updaterun/transfers/RangeReply.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

template <typename T> T Take(const std::uint8_t*& Data, std::size_t& Size) {
    T value{};
    const std::size_t n = Size < sizeof value ? Size : sizeof value;
    std::memcpy(&value, Data, n);
    Data += n;
    Size -= n;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    using namespace updaterun;
    const long status = 100 + Take<std::uint16_t>(Data, Size) % 500;
    const auto length = static_cast<std::int64_t>(Take<std::uint64_t>(Data, Size) >> 1) - 1;
    const auto offset = Take<std::uint64_t>(Data, Size) % 1000000;
    const auto known = Take<std::uint32_t>(Data, Size);
    const auto max = Take<std::uint32_t>(Data, Size);
    const std::string_view range(reinterpret_cast<const char*>(Data), Size);

    const auto parsed = ParseContentRange(range);
    if (parsed &&
        ((*parsed)[1] < (*parsed)[0] || ((*parsed)[2] != 0 && (*parsed)[1] >= (*parsed)[2])))
        std::abort();
    const TRangeDecision d = DecideRangeReply(status, range, length, offset, known, max);
    if (d.Verdict == TRangeVerdict::Accept) {
        if (status < 200 || status >= 300) std::abort();
        if (max != 0 && d.Expected > max) std::abort();
        if (status == 206) {
            if (!parsed || (*parsed)[0] != offset || d.Expected != (*parsed)[1] + 1) std::abort();
            if (known != 0 && d.Expected != known) std::abort();
            if (d.StartOver) std::abort();
        } else if (d.StartOver != (offset > 0)) {
            std::abort();
        }
    }
    return 0;
}
