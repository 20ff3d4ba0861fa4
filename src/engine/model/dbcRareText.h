// A text that is empty on most objects: one pointer wide, the string itself
// allocated only when a non-empty value is set. Reads as a const std::string.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace engine {

class TRareText {
public:
    TRareText() = default;
    TRareText(const TRareText& o) { Assign(o.str()); }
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
        Assign(std::string(S));
        return *this;
    }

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

} // namespace engine
