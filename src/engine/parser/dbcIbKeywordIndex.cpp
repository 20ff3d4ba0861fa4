/*
 * Hashes the keyword table into a fixed slot array on first use; the inline lookup must probe that
 * array in the same order as the constructor fills it.
 */
#include "engine/parser/dbcIbKeywordIndex.h"

#include <array>
#include <cstdint>

namespace engine {

namespace {

std::uint32_t HashWord(std::string_view Word) noexcept {
    std::uint32_t h = kIbKeywordHashSeed;
    for (const char c : Word)
        h = IbKeywordHashStep(h, c);
    return h;
}

class TKeywordIndex {
public:
    TKeywordIndex() {
        for (const TIbKeywordEntry& e : IbKeywordTable()) {
            const std::string_view word(e.Word);
            const std::uint32_t h = HashWord(word);
            std::size_t i = IbKeywordFirstSlot(h);
            bool taken = false;
            // A null Entry marks a free slot; at least one must remain, or a missed lookup would
            // never end.
            while (FSlots[i].Entry != nullptr) {
                if (FSlots[i].Hash == h && word == FSlots[i].Entry->Word) {
                    taken = true; // the first entry of a word stays
                    break;
                }
                // Slot 2047 wraps to 0; the mask needs a power-of-two slot count.
                i = (i + 1) & (kIbKeywordSlots - 1);
            }
            if (!taken) FSlots[i] = TIbKeywordSlot{&e, h, std::uint32_t(word.size())};
        }
    }

    const TIbKeywordSlot* Slots() const noexcept { return FSlots.data(); }

private:
    std::array<TIbKeywordSlot, kIbKeywordSlots> FSlots{};
};

} // namespace

const TIbKeywordSlot* IbKeywordSlots() noexcept {
    // Initialised once even when threads race here, and the slots then stay put until program
    // exit.
    static const TKeywordIndex index;
    return index.Slots();
}

const TIbKeywordEntry* FindIbKeyword(std::string_view Word) noexcept {
    return FindIbKeyword(Word, HashWord(Word));
}

} // namespace engine
