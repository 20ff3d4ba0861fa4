#include "engine/model/dbcObjPool.h"

#include "platform/HugePages.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define RENOVAL_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RENOVAL_POOL_OFF 1
#endif
#endif

namespace engine {

namespace {

constexpr std::size_t kStep = 16;
constexpr std::size_t kMaxSize = 1024;
constexpr std::size_t kClasses = kMaxSize / kStep;
// 2 MB: one huge page where the system grants it, which spares the page
// faults and TLB misses of touching the objects of a large script.
constexpr std::size_t kBlockSize = platform::kHugePageSize;

struct FreeNode {
    FreeNode* Next;
};

// A lock held for a few instructions at a time: a load takes it twice for
// every object it makes and frees, almost never with a second thread about.
class SpinLock {
public:
    void lock() noexcept {
        while (FHeld.exchange(true, std::memory_order_acquire)) {
            while (FHeld.load(std::memory_order_relaxed))
                std::this_thread::yield();
        }
    }
    void unlock() noexcept { FHeld.store(false, std::memory_order_release); }

private:
    std::atomic<bool> FHeld{false};
};

class Pool {
public:
    void* Allocate(std::size_t size) {
        const std::size_t c = (size + kStep - 1) / kStep;
        std::lock_guard<SpinLock> lock(FLock);
        void* p;
        if (FreeNode* n = FFree[c]) {
            FFree[c] = n->Next;
            p = n;
        } else {
            const std::size_t bytes = c * kStep;
            if (FEnd - FNext < std::ptrdiff_t(bytes)) NewBlock();
            p = FNext;
            FNext += bytes;
        }
        ++FLive;
        return p;
    }

    void Release(void* p, std::size_t size) noexcept {
        const std::size_t c = (size + kStep - 1) / kStep;
        std::lock_guard<SpinLock> lock(FLock);
        auto* n = static_cast<FreeNode*>(p);
        n->Next = FFree[c];
        FFree[c] = n;
        if (--FLive == 0) ReleaseAll();
    }

    std::size_t BlockCount() noexcept {
        std::lock_guard<SpinLock> lock(FLock);
        return FBlocks.size();
    }

private:
    void NewBlock() {
        void* b = std::aligned_alloc(kBlockSize, kBlockSize);
        if (b == nullptr) throw std::bad_alloc();
        try {
            FBlocks.push_back(b);
        } catch (...) {
            std::free(b);
            throw;
        }
        platform::AdviseHugePages(b, kBlockSize);
        FNext = static_cast<char*>(b);
        FEnd = FNext + kBlockSize;
    }

    void ReleaseAll() noexcept {
        for (void* b : FBlocks)
            std::free(b);
        FBlocks.clear();
        FBlocks.shrink_to_fit();
        for (FreeNode*& f : FFree)
            f = nullptr;
        FNext = FEnd = nullptr;
    }

    SpinLock FLock;
    FreeNode* FFree[kClasses + 1] = {};
    std::vector<void*> FBlocks;
    char* FNext = nullptr;
    char* FEnd = nullptr;
    std::size_t FLive = 0;
};

// Never destroyed: objects with static storage may be freed after it.
Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

} // namespace

void* PoolAllocate(std::size_t Size) {
#ifndef RENOVAL_POOL_OFF
    if (Size <= kMaxSize) return ThePool().Allocate(Size == 0 ? 1 : Size);
#endif
    return ::operator new(Size);
}

void PoolRelease(void* P, std::size_t Size) noexcept {
    if (P == nullptr) return;
#ifndef RENOVAL_POOL_OFF
    if (Size <= kMaxSize) {
        ThePool().Release(P, Size == 0 ? 1 : Size);
        return;
    }
#endif
    ::operator delete(P);
}

std::size_t PoolBlockCount() noexcept {
#ifndef RENOVAL_POOL_OFF
    return ThePool().BlockCount();
#else
    return 0;
#endif
}

} // namespace engine
