// The list of warnings and errors found while a script is read. Parsers
// record every message here; the executor takes the entries over after each
// load so they outlive the parser.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum TMsgKind : std::uint8_t {
    mkWarning = 1,
    mkError = 2,
};

struct TMsgData {
    std::string Text;   // without the position text
    std::uint8_t Kind = mkError;
    std::string Source; // script name
    std::int32_t Column = 0; // 0-based
    std::int32_t Line = 0;   // from 1
};

class TMsgManager {
public:
    TMsgManager() = default;
    TMsgManager(const TMsgManager&) = delete;
    TMsgManager& operator=(const TMsgManager&) = delete;

    void Clear() { Items.clear(); }
    void Add(const std::string& text, const std::string& source, std::int32_t column,
             std::int32_t line, std::uint8_t kind);
    bool HasKind(std::uint8_t kind) const;
    bool HasErrors() const { return HasKind(mkError); }
    // Appends copies of every entry of other, in order; nothing for null.
    void AppendFrom(const TMsgManager* other);

    std::size_t Count() const { return Items.size(); }
    const TMsgData& operator[](std::size_t i) const { return *Items[i]; }

    std::vector<std::unique_ptr<TMsgData>> Items;
};

} // namespace engine
