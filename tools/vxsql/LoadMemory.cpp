#include "LoadMemory.h"

#include "platform/HugePages.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define RENOVAL_HEAP_RESERVE_OFF 1 // the sanitizer's allocator has no such heap
#endif

namespace vxsql {

namespace {

// Below this the default growth costs too little to matter.
constexpr off_t kMinScript = off_t(1) << 20;
// The heap part of a load is about five times the script (the schema
// objects themselves live in the engine's pool, which has its own blocks).
// A larger stretch costs resident memory: measured on the bench script, six
// times adds about a tenth to the peak.
constexpr std::size_t kHeapPerScriptByte = 5;

} // namespace

void ReserveHeapFor(const std::string& Path) {
#ifndef RENOVAL_HEAP_RESERVE_OFF
    struct stat st {};
    if (Path == "-" || stat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (st.st_size < kMinScript) return;
    const std::size_t pad =
        std::min<std::size_t>(std::size_t(st.st_size) * kHeapPerScriptByte, INT_MAX / 2);
    // Every later growth of the heap adds the pad too.
    if (mallopt(M_TOP_PAD, int(pad)) == 0) return;

    // Small blocks until the heap has to grow (blocks below the mapping
    // threshold come from the heap itself); the growth takes the pad along.
    constexpr std::size_t kProbe = 32 * 1024;
    std::array<void*, 64> held{};
    std::size_t n = 0;
    void* const before = sbrk(0);
    while (n < held.size() && sbrk(0) == before) {
        held[n] = std::malloc(kProbe);
        if (held[n] == nullptr) break;
        ++n;
    }
    const auto first = n > 0 ? reinterpret_cast<std::uintptr_t>(held[0]) : 0;
    for (std::size_t i = 0; i < n; ++i)
        std::free(held[i]);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    if (first != 0 && end > first)
        platform::AdviseHugePages(reinterpret_cast<void*>(first), end - first);
#else
    (void)Path;
#endif
}

void KeepUntilExit(std::unique_ptr<engine::TIBSQLExec> Exec) {
    // Reachable from a global to the end, so that a leak checker does not
    // count it as lost.
    static auto* const kept = new std::vector<engine::TIBSQLExec*>;
    kept->push_back(Exec.get());
    Exec.release();
}

} // namespace vxsql
