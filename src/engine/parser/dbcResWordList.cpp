/*
 * Keeps one vector sorted by upper-cased word, bisected for insertion and lookup alike, and
 * rebuilds a code-to-index table when a display name is first asked for after a change.
 */
#include "engine/parser/dbcResWordList.h"

#include "support/StringFuncs.h"

#include <algorithm>

namespace engine {

namespace {

using support::UpperAscii;

const std::string kUnknownName = "<?\?\?>";

} // namespace

void TResWordList::Add(std::string_view word, std::uint8_t code) {
    std::string key = UpperAscii(word);
    auto it = std::lower_bound(FItems.begin(), FItems.end(), key,
                               [](const Entry& e, const std::string& k) { return e.Key < k; });
    if (it != FItems.end() && it->Key == key) return;
    FItems.insert(it, Entry{std::move(key), std::string(word), code});
    // Inserting shifts the entries behind it, so their cached indices are stale.
    FNamesValid = false;
}

void TResWordList::Clear() {
    FItems.clear();
    FNamesValid = false;
}

int TResWordList::Find(std::string_view word) const {
    const std::string key = UpperAscii(word);
    auto it = std::lower_bound(FItems.begin(), FItems.end(), key,
                               [](const Entry& e, const std::string& k) { return e.Key < k; });
    if (it != FItems.end() && it->Key == key) return it->Code;
    // No byte code can equal -1, so code 0 remains a valid result.
    return -1;
}

const std::string& TResWordList::WordOf(std::uint8_t code) const {
    if (!FNamesValid) {
        FNameIndex.fill(-1);
        // A later entry of the same code overwrites an earlier one.
        for (std::size_t i = 0; i < FItems.size(); ++i)
            FNameIndex[FItems[i].Code] = int(i);
        FNamesValid = true;
    }
    const int i = FNameIndex[code];
    // The reference points into the list, so a later Add or Clear can invalidate it.
    return i < 0 ? kUnknownName : FItems[std::size_t(i)].Word;
}

} // namespace engine
