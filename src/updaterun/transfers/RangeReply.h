#pragma once

// Whether the reply to a package request may fill the package file: its
// status, Content-Range and length against what was asked (the bytes from
// Offset on) and what the first reply of the transfer said the whole body
// is. Kept apart from the transfer so that it can be tried on any input.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace updaterun {

// "bytes FIRST-LAST/SIZE" (SIZE may be "*"): the first and last byte and
// the size (0 when "*"); nothing for any other text.
std::optional<std::array<std::uint64_t, 3>> ParseContentRange(std::string_view Text);

enum class TRangeVerdict : int {
    Accept = 0,       // the reply continues the file (206) or is the whole body
    Rejected = 1,     // not a success: an error page is no package
    BadRange = 2,     // a partial reply that does not continue the file
    TotalChanged = 3, // a partial reply of a body whose size is not the first reply's
    TooLarge = 4,     // the body is larger than the bound
};

struct TRangeDecision {
    TRangeVerdict Verdict = TRangeVerdict::Rejected;
    // The size of the whole body when the reply tells it (0: unknown).
    std::uint64_t Expected = 0;
    // A whole body where a part was asked for: the file starts over.
    bool StartOver = false;
};

// Status: the reply's status; ContentRange: its header ("" when none);
// Length: its Content-Length (-1: none); Offset: the bytes the file holds;
// KnownTotal: the whole body's size as the transfer's first reply gave it
// (0: unknown); MaxBytes: the bound of the body (0: none).
TRangeDecision DecideRangeReply(long Status, std::string_view ContentRange, std::int64_t Length,
                                std::uint64_t Offset, std::uint64_t KnownTotal,
                                std::uint64_t MaxBytes);

} // namespace updaterun
