/*
 * Parses Content-Range strictly and judges a reply by it, without I/O or stored state.
 * DecideRangeReply returns at the first check that fails; the size bound comes last because it
 * needs the Expected size set by either branch.
 */
#include "updaterun/transfers/RangeReply.h"

#include <charconv>
#include <system_error>

namespace updaterun {

std::optional<std::array<std::uint64_t, 3>> ParseContentRange(std::string_view Text) {
    // Like literal below, cuts what it matched off the front of Text, so the calls must follow the
    // header's order.
    auto number = [&Text](std::uint64_t& Value) {
        const auto* end = Text.data() + Text.size();
        const auto [next, ec] = std::from_chars(Text.data(), end, Value);
        if (ec != std::errc() || next == Text.data()) return false;
        Text.remove_prefix(static_cast<std::size_t>(next - Text.data()));
        return true;
    };
    auto literal = [&Text](std::string_view Part) {
        if (!Text.starts_with(Part)) return false;
        Text.remove_prefix(Part.size());
        return true;
    };
    std::array<std::uint64_t, 3> range{};
    if (!literal("bytes ") || !number(range[0]) || !literal("-") || !number(range[1]) ||
        !literal("/") || range[1] < range[0])
        return std::nullopt;
    // For "*" the size keeps its initial 0.
    if (!literal("*") && !number(range[2])) return std::nullopt;
    // LAST counts from 0 and must stay below the size: "bytes 5-9/10" passes, "bytes 5-10/10" does
    // not.
    if (!Text.empty() || (range[2] != 0 && range[1] >= range[2])) return std::nullopt;
    return range;
}

TRangeDecision DecideRangeReply(long Status, std::string_view ContentRange, std::int64_t Length,
                                std::uint64_t Offset, std::uint64_t KnownTotal,
                                std::uint64_t MaxBytes) {
    TRangeDecision decision;
    if (Status < 200 || Status >= 300) return decision;
    if (Status == 206) {
        // With Offset 500, "bytes 500-999/1000" and Length 500 fit: 999 + 1 is the size, and 999 -
        // 500 + 1 the length.
        const auto range = ParseContentRange(ContentRange);
        // Exactly the rest of the body, from where the file ends.
        if (!range || (*range)[0] != Offset ||
            ((*range)[2] != 0 && (*range)[1] + 1 != (*range)[2]) ||
            (Length >= 0 && static_cast<std::uint64_t>(Length) != (*range)[1] - (*range)[0] + 1)) {
            decision.Verdict = TRangeVerdict::BadRange;
            return decision;
        }
        // The rest of another body: the package changed on the server.
        if (KnownTotal != 0 && (*range)[1] + 1 != KnownTotal) {
            decision.Verdict = TRangeVerdict::TotalChanged;
            return decision;
        }
        decision.Expected = (*range)[1] + 1;
    } else {
        // Any other success carries the body from byte 0, so bytes already held must not be kept
        // in front of it.
        decision.StartOver = Offset > 0;
        decision.Expected = Length > 0 ? static_cast<std::uint64_t>(Length) : 0;
    }
    // A size past the bound is refused before its first byte is kept.
    decision.Verdict = MaxBytes != 0 && decision.Expected > MaxBytes ? TRangeVerdict::TooLarge
                                                                     : TRangeVerdict::Accept;
    return decision;
}

} // namespace updaterun
