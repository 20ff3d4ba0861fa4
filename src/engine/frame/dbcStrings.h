// A list of text lines with a change event, as the queries keep their SQL
// text: every change (a line added, the list cleared or replaced) raises
// OnChange once.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

class TDBCStrings {
public:
    std::size_t Count() const { return FLines.size(); }
    const std::string& operator[](std::size_t index) const { return FLines.at(index); }
    const std::vector<std::string>& Lines() const { return FLines; }

    void Add(const std::string& line);
    void Clear();
    // Replaces the lines by those of text (split at CR LF, LF or CR).
    void SetText(const std::string& text);
    // The lines joined with CR LF.
    std::string Text() const;

    std::function<void()> OnChange;

private:
    void Changed();

    std::vector<std::string> FLines;
};

} // namespace engine
