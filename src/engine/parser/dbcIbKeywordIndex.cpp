#include "engine/parser/dbcIbKeywordIndex.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace engine {

namespace {

// FNV-1a over the bytes of the word.
std::uint32_t HashWord(std::string_view Word) noexcept {
    std::uint32_t h = 2166136261u;
    for (const char c : Word) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

// Slots of a table at most a quarter full (a few hundred words), so that a
// miss, the common case for identifiers, usually ends at the first slot.
constexpr std::size_t kSlots = 1024;

struct TSlot {
    const TIbKeywordEntry* Entry = nullptr;
    std::uint32_t Hash = 0;
    std::uint32_t Length = 0;
};

class TKeywordIndex {
public:
    TKeywordIndex() {
        for (const TIbKeywordEntry& e : IbKeywordTable()) {
            const std::string_view word(e.Word);
            const std::uint32_t h = HashWord(word);
            std::size_t i = h & (kSlots - 1);
            bool taken = false;
            while (FSlots[i].Entry != nullptr) {
                if (FSlots[i].Hash == h && word == FSlots[i].Entry->Word) {
                    taken = true; // the first entry of a word stays
                    break;
                }
                i = (i + 1) & (kSlots - 1);
            }
            if (!taken) FSlots[i] = TSlot{&e, h, std::uint32_t(word.size())};
        }
    }

    const TIbKeywordEntry* Find(std::string_view Word) const noexcept {
        const std::uint32_t h = HashWord(Word);
        for (std::size_t i = h & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
            const TSlot& s = FSlots[i];
            if (s.Entry == nullptr) return nullptr;
            if (s.Hash == h && s.Length == Word.size() &&
                std::memcmp(s.Entry->Word, Word.data(), Word.size()) == 0)
                return s.Entry;
        }
    }

private:
    std::array<TSlot, kSlots> FSlots{};
};

} // namespace

const TIbKeywordEntry* FindIbKeyword(std::string_view UpperWord) noexcept {
    static const TKeywordIndex index;
    return index.Find(UpperWord);
}

} // namespace engine
