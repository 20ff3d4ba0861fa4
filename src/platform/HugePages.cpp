/*
 * Narrows a buffer to its whole huge pages and passes them to madvise.
 */
#include "platform/HugePages.h"

#include <cstdint>
#include <sys/mman.h>

namespace platform {

void AdviseHugePages(void* P, std::size_t Size) noexcept {
#ifdef MADV_HUGEPAGE
    const auto begin = reinterpret_cast<std::uintptr_t>(P);
    // Start rounds up, end down: 3 MB from 1 MB gives 2 MB to 4 MB.
    const std::uintptr_t first = (begin + kHugePageSize - 1) & ~(kHugePageSize - 1);
    const std::uintptr_t last = (begin + Size) & ~(kHugePageSize - 1);
    if (P == nullptr || last <= first) return;
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)P;
    (void)Size;
#endif
}

} // namespace platform
