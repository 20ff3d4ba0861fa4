// A sorted collection of one object family of a structure, keyed by each
// object's GetKeyName. Owns its objects. Duplicates are ignored when filing
// (the first object of a key stays); only a change of the name comparison
// can leave two objects under one key, and lookups then find the first.
#pragma once

#include "engine/model/dbcNames.h"

#include <iterator>
#include <map>
#include <memory>
#include <string>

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
        auto it = FItems.lower_bound(Key);
        if (it == FItems.end() || FItems.key_comp()(Key, it->first)) return nullptr;
        return it->second.get();
    }
    bool Contains(const std::string& Key) const { return Find(Key) != nullptr; }

private:
    friend class TCustomObjs;

    // Files Obj under Key unless the key is taken; then Obj stays with the
    // caller and the result is end().
    typename Map::iterator Add(const std::string& Key, std::unique_ptr<T>& Obj) {
        auto it = FItems.lower_bound(Key);
        if (it != FItems.end() && !FItems.key_comp()(Key, it->first)) return FItems.end();
        return FItems.emplace_hint(it, Key, std::move(Obj));
    }

    // Destroys every object in key order.
    void Clear() {
        while (!FItems.empty())
            FItems.erase(FItems.begin());
    }

    // Re-sorts the objects for a new name comparison.
    void SetIgnoreCase(bool IgnoreCase) {
        if (FItems.key_comp().IgnoreCase == IgnoreCase) return;
        Map sorted(TNameLess{IgnoreCase});
        while (!FItems.empty())
            sorted.insert(FItems.extract(FItems.begin()));
        FItems.swap(sorted);
    }

    Map FItems;
};

} // namespace engine
