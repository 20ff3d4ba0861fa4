#pragma once

// Where a partial package file comes from: the validators and size of the
// reply its first bytes came with. A resume asks for the rest of that body
// only (If-Range) and of that size; the origin is kept with the file, so
// that a later run resumes it only from the same body.

#include <cstddef>
#include <cstdint>
#include <string>

namespace updaterun {

// The longest validator (ETag, Last-Modified) kept; a longer one is cut and
// then never matches.
inline constexpr std::size_t kMaxValidatorBytes = 256;

struct TOrigin {
    std::string ETag;
    std::string LastModified;
    std::uint64_t Total = 0;

    bool operator==(const TOrigin&) const = default;

    // The If-Range header of a resume; empty when there is no validator (a
    // weak ETag is none for a range).
    std::string IfRange() const;
};

// The origin kept with the partial file Fd (an extended attribute; where the
// file system has none, a resume is tied to the body by its position alone).
TOrigin LoadOrigin(int Fd);
void SaveOrigin(int Fd, const TOrigin& Origin);

// The origin after an accepted reply with the validators and size of Reply:
// a whole body (Whole) sets it; a partial one fills in what Known does not
// know yet.
TOrigin MergeOrigin(const TOrigin& Known, const TOrigin& Reply, bool Whole);

} // namespace updaterun
