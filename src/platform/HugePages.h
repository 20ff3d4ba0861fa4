#pragma once

// Advice to the system about memory: huge pages for large buffers.

#include <cstddef>

namespace platform {

// The size of a huge page on this platform (2 MB).
inline constexpr std::size_t kHugePageSize = std::size_t(2) << 20;

// Asks the system to back the whole 2 MB pages inside [P, P + Size) with huge
// pages (a large buffer about to be filled: one fault per 2 MB instead of one
// per 4 KB). Only advice: the contents and the ownership do not change.
void AdviseHugePages(void* P, std::size_t Size) noexcept;

} // namespace platform
