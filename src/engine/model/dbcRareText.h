// Members that are empty on most objects, one pointer wide: a text
// (TRareText) and a list (TRareList) whose storage is allocated only when a
// value is set.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Keeps a text or a list behind a pointer that is null exactly when the value is empty. Reads
// through str() and vec() fall back to a shared static empty value, so callers need no null check.
// Copying and assigning a value go through Assign, which drops the storage when the new value is
// empty. Only const access is handed out, because a caller emptying the value in place would break
// the rule that empty() and size() rest on.
class TRareText {
public:
    TRareText() = default;
    TRareText(const TRareText& o) { Assign(o.str()); }
    // The source is left with a null pointer, so it reads as empty afterwards.
    TRareText(TRareText&&) noexcept = default;
    TRareText& operator=(const TRareText& o) {
        if (this != &o) Assign(o.str());
        return *this;
    }
    TRareText& operator=(TRareText&&) noexcept = default;
    TRareText& operator=(std::string S) {
        Assign(std::move(S));
        return *this;
    }
    TRareText& operator=(const char* S) {
        // S must not be null; an empty string frees the storage.
        Assign(std::string(S));
        return *this;
    }

    // Don't keep the reference across a write: clearing the text or setting it empty frees the
    // string it refers to.
    const std::string& str() const { return FText ? *FText : Empty(); }
    operator const std::string&() const { return str(); }
    const char* c_str() const { return str().c_str(); }
    bool empty() const { return !FText; }
    std::size_t size() const { return FText ? FText->size() : 0; }
    void clear() { FText.reset(); }

    friend bool operator==(const TRareText& a, const TRareText& b) { return a.str() == b.str(); }
    friend bool operator==(const TRareText& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const TRareText& a, const char* b) { return a.str() == b; }
    friend std::string operator+(const std::string& a, const TRareText& b) { return a + b.str(); }
    friend std::string operator+(const char* a, const TRareText& b) { return a + b.str(); }
    friend std::ostream& operator<<(std::ostream& os, const TRareText& t) { return os << t.str(); }

private:
    static const std::string& Empty() {
        static const std::string empty;
        return empty;
    }
    // S is the caller's copy, so text taken from this same object can be assigned back although
    // the old storage is freed or overwritten.
    void Assign(std::string S) {
        if (S.empty())
            FText.reset();
        else if (FText)
            *FText = std::move(S);
        else
            FText = std::make_unique<std::string>(std::move(S));
    }

    std::unique_ptr<std::string> FText; // nil when empty
};

// A list that is empty on most objects: the vector itself is allocated with
// the first element. Reads like a const std::vector<T>.
template <class T> class TRareList {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;
    using iterator = const_iterator;

    TRareList() = default;
    TRareList(const TRareList& o) { Assign(o.vec()); }
    TRareList(TRareList&&) noexcept = default;
    TRareList& operator=(const TRareList& o) {
        if (this != &o) Assign(o.vec());
        return *this;
    }
    TRareList& operator=(TRareList&&) noexcept = default;

    const std::vector<T>& vec() const { return FItems ? *FItems : Empty(); }
    bool empty() const { return !FItems; }
    std::size_t size() const { return FItems ? FItems->size() : 0; }
    // i must be below size(). Unlike vec(), this has no fallback, and an empty list has no vector
    // to index.
    const T& operator[](std::size_t i) const { return (*FItems)[i]; }
    // On an empty list begin() and end() come from the same static vector, so they compare equal
    // and a loop runs zero times.
    const_iterator begin() const { return vec().begin(); }
    const_iterator end() const { return vec().end(); }
    void clear() { FItems.reset(); }
    void push_back(const T& Item) {
        if (!FItems) FItems = std::make_unique<std::vector<T>>();
        FItems->push_back(Item);
    }

    friend bool operator==(const TRareList& a, const TRareList& b) { return a.vec() == b.vec(); }
    friend bool operator==(const TRareList& a, const std::vector<T>& b) { return a.vec() == b; }

private:
    static const std::vector<T>& Empty() {
        static const std::vector<T> empty;
        return empty;
    }
    void Assign(const std::vector<T>& Items) {
        if (Items.empty())
            FItems.reset();
        else
            FItems = std::make_unique<std::vector<T>>(Items);
    }

    std::unique_ptr<std::vector<T>> FItems; // nil when empty
};

} // namespace engine
