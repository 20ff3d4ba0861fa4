/*
 * Finds and stores link triples by linear probing. Insert makes room first, hashes the triple and
 * lets Probe return either the slot that holds it or the first free one. Field names are appended
 * to FNames and reached by offset, so slots stay valid when that text moves. Clear only advances
 * FGeneration, which frees the old slots without touching them.
 */
#include "engine/parser/dbcLinkSet.h"

#include <utility>

namespace engine {

namespace {

constexpr std::size_t kFirstSlots = 64;

std::uint64_t HashLink(const TDbObj* From, const TDbObj* To, std::string_view Field) {
    // FNV-1a over the name, then the two addresses mixed in.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : Field) {
        h ^= std::uint8_t(c);
        h *= 0x100000001b3ull;
    }
    h ^= reinterpret_cast<std::uintptr_t>(From) * 0x9E3779B97F4A7C15ull;
    h ^= reinterpret_cast<std::uintptr_t>(To) * 0xC2B2AE3D27D4EB4Full;
    // Folds the high bits down, because the start slot is taken from the low bits alone.
    return h ^ (h >> 29);
}

} // namespace

std::size_t TLinkSet::Probe(std::uint64_t Hash, const TDbObj* From, const TDbObj* To,
                            std::string_view Field) const {
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = std::size_t(Hash) & mask;; i = (i + 1) & mask) {
        const Slot& s = FSlots[i];
        if (s.Generation != FGeneration) return i;
        if (s.Hash == Hash && s.From == From && s.To == To &&
            std::string_view(FNames).substr(s.Offset, s.Length) == Field)
            return i;
    }
}

bool TLinkSet::Insert(const TDbObj* From, const TDbObj* To, std::string_view Field) {
    // Growing must come before Probe, whose loop ends only at a match or a free slot and whose
    // index Grow would make stale. In 64 slots 32 links fit; the next gives 33 * 2 = 66 and
    // doubles the table.
    if ((FCount + 1) * 2 > FSlots.size()) Grow();
    const std::uint64_t hash = HashLink(From, To, Field);
    Slot& s = FSlots[Probe(hash, From, To, Field)];
    if (s.Generation == FGeneration) return false;
    s.From = From;
    s.To = To;
    s.Hash = hash;
    s.Offset = std::uint32_t(FNames.size());
    s.Length = std::uint32_t(Field.size());
    s.Generation = FGeneration;
    FNames.append(Field);
    ++FCount;
    return true;
}

void TLinkSet::Clear() {
    FCount = 0;
    FNames.clear();
    if (++FGeneration == 0) {
        // The generations went round: no slot may look taken.
        for (Slot& s : FSlots)
            s.Generation = 0;
        FGeneration = 1;
    }
}

void TLinkSet::Grow() {
    std::vector<Slot> old = std::move(FSlots);
    FSlots.assign(old.empty() ? kFirstSlots : old.size() * 2, Slot{});
    const std::size_t mask = FSlots.size() - 1;
    for (const Slot& s : old) {
        if (s.Generation != FGeneration) continue;
        std::size_t i = std::size_t(s.Hash) & mask;
        while (FSlots[i].Generation == FGeneration)
            i = (i + 1) & mask;
        FSlots[i] = s;
    }
}

} // namespace engine
