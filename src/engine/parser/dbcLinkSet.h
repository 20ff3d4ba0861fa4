// The links a body has asked for so far, as (from, to, field name) triples:
// a reference repeated in a body costs no further search of the dependency
// lists. An open-addressing table whose names live in one text, emptied
// between bodies without giving its room back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class TDbObj;

class TLinkSet {
public:
    // True when the triple was not in the set yet; it is now.
    bool Insert(const TDbObj* From, const TDbObj* To, std::string_view Field);
    void Clear();
    std::size_t Size() const { return FCount; }

private:
    struct Slot {
        const TDbObj* From = nullptr;
        const TDbObj* To = nullptr;
        std::uint64_t Hash = 0;
        std::uint32_t Offset = 0; // the field name in FNames
        std::uint32_t Length = 0;
        std::uint32_t Generation = 0; // the slot is taken when it is FGeneration
    };

    std::size_t Probe(std::uint64_t Hash, const TDbObj* From, const TDbObj* To,
                      std::string_view Field) const;
    void Grow();

    std::vector<Slot> FSlots; // a power of two long, at most half taken
    std::string FNames;
    std::size_t FCount = 0;
    std::uint32_t FGeneration = 1;
};

} // namespace engine
