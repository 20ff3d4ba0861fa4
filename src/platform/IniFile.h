#pragma once

// A small INI document: sections of "key=value" entries, read and written by
// this program for its registry store, its settings and the server program's
// configuration file. Section and key names compare without regard to ASCII
// case, as the configuration files of the module family expect. Comment lines
// and the order of sections and keys survive a load and save.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform {

class IniFile {
public:
    // Replaces the document by the parsed text.
    void Parse(std::string_view text);
    // Loads a file; false (and an empty document) when it cannot be read, is
    // not a regular file or is larger than kMaxBytes, with the reason in Error.
    bool Load(const std::string& path, std::string* Error = nullptr);

    static constexpr std::uint64_t kMaxBytes = 4u << 20;
    // The document as text, lines ended by "\n".
    std::string Text() const;
    // Writes the document atomically (temporary file in the same folder, then
    // rename). A new file gets `mode`; an existing file keeps its own mode.
    bool Save(const std::string& path, mode_t mode) const;

    bool HasSection(std::string_view section) const;
    std::optional<std::string> Read(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;
    // Adds the section when needed; replaces the value of an existing key.
    void Write(std::string_view section, std::string_view key, std::string_view value);
    void AddSection(std::string_view section);
    // Keys of a section in file order (empty when the section is missing).
    std::vector<std::string> Keys(std::string_view section) const;
    std::vector<std::string> Sections() const;

private:
    struct Line {
        bool isEntry = false;
        std::string key;   // entry key as written
        std::string value; // entry value, trimmed
        std::string raw;   // comment or blank line as read
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };

    const Section* Find(std::string_view section) const;
    Section* Find(std::string_view section);

    std::vector<Line> preamble_; // lines before the first section header
    std::vector<Section> sections_;
};

} // namespace platform
