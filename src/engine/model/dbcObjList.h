// A sorted collection of one object family of a structure, keyed by each
// object's GetKeyName. Owns its objects. Duplicates are ignored when filing
// (the first object of a key stays); only a change of the name comparison
// can leave two objects under one key, and lookups then find the first.
// Lookups by key go through a hash index of the filed keys (a load looks
// names up far more often than it files objects).
#pragma once

#include "engine/model/dbcNames.h"

#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

class TCustomObjs;

template <class T> class TObjList {
public:
    using Map = std::multimap<std::string, std::unique_ptr<T>, TNameLess>;

    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T*;

        const_iterator() = default;
        explicit const_iterator(typename Map::const_iterator it) : FIt(it) {}
        T* operator*() const { return FIt->second.get(); }
        T* operator->() const { return FIt->second.get(); }
        // The key the object is filed under.
        const std::string& Key() const { return FIt->first; }
        const_iterator& operator++() {
            ++FIt;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(FIt++); }
        const_iterator& operator--() {
            --FIt;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(FIt--); }
        bool operator==(const const_iterator& o) const { return FIt == o.FIt; }
        bool operator!=(const const_iterator& o) const { return FIt != o.FIt; }

    private:
        typename Map::const_iterator FIt;
    };

    TObjList() = default;
    TObjList(const TObjList&) = delete;
    TObjList& operator=(const TObjList&) = delete;
    ~TObjList() { Clear(); }

    std::size_t Count() const { return FItems.size(); }
    bool Empty() const { return FItems.empty(); }
    const_iterator begin() const { return const_iterator(FItems.begin()); }
    const_iterator end() const { return const_iterator(FItems.end()); }

    // The object filed under Key (exact or ignoring case, by the structure's
    // server type); nullptr when none.
    T* Find(const std::string& Key) const {
        auto it = FIndex.find(std::string_view(Key));
        return it == FIndex.end() ? nullptr : it->second;
    }
    bool Contains(const std::string& Key) const { return Find(Key) != nullptr; }

private:
    friend class TCustomObjs;

    // Files Obj under Key unless the key is taken; then Obj stays with the
    // caller and the result is end().
    typename Map::iterator Add(const std::string& Key, std::unique_ptr<T>& Obj) {
        auto it = FItems.lower_bound(Key);
        if (it != FItems.end() && !FItems.key_comp()(Key, it->first)) return FItems.end();
        it = FItems.emplace_hint(it, Key, std::move(Obj));
        FIndex.emplace(std::string_view(it->first), it->second.get());
        return it;
    }

    // Destroys every object in key order.
    // Destroys every object in key order; an object's destructor still finds
    // the objects after it.
    void Clear() {
        while (!FItems.empty()) {
            auto first = FItems.begin();
            auto entry = FIndex.find(std::string_view(first->first));
            if (entry != FIndex.end() && entry->second == first->second.get()) {
                FIndex.erase(entry);
                // A second object under the same key is found from now on.
                auto next = std::next(first);
                if (next != FItems.end() && !FItems.key_comp()(first->first, next->first))
                    FIndex.emplace(std::string_view(next->first), next->second.get());
            }
            FItems.erase(first);
        }
    }

    // Rebuilds the hash index from the filed keys (after the keys or the
    // name comparison changed); the first object of a key in key order wins.
    void Reindex() {
        const bool ignoreCase = FItems.key_comp().IgnoreCase;
        Index index(FItems.size(), TNameHash{ignoreCase}, TNameEqual{ignoreCase});
        for (auto& [key, obj] : FItems)
            index.emplace(std::string_view(key), obj.get());
        FIndex.swap(index);
    }

    // Re-sorts the objects for a new name comparison.
    void SetIgnoreCase(bool IgnoreCase) {
        if (FItems.key_comp().IgnoreCase == IgnoreCase) return;
        Map sorted(TNameLess{IgnoreCase});
        while (!FItems.empty())
            sorted.insert(FItems.extract(FItems.begin()));
        FItems.swap(sorted);
        Reindex();
    }

    // Keys view the keys of FItems' nodes, which do not move.
    using Index = std::unordered_map<std::string_view, T*, TNameHash, TNameEqual>;

    Map FItems;
    Index FIndex;
};

} // namespace engine
