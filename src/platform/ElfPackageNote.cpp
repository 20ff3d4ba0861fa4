/*
 * Finds the package note inside an ELF file and turns the version in its JSON text into four
 * dotted numbers. ElfReader checks the header, then serves the numbers from which the section
 * table, or failing that the program headers, leads to a run of notes. JsonScanner walks the
 * descriptor found there for one string field. A file that cannot be read as ELF, or holds no such
 * note, ends as nullopt.
 */
#include "platform/ElfPackageNote.h"

#include "platform/JsonString.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace platform {
namespace {

constexpr std::uint32_t kPackageNoteType = 0xcafe1a7e;
constexpr std::uint32_t kSegmentNote = 4; // PT_NOTE
// A package note is a few hundred bytes; anything much larger is not one.
constexpr std::uint64_t kMaxNoteBytes = 64 * 1024;
constexpr std::size_t kMaxTableEntries = 4096;

// Reads the ELF file's numbers in its own byte order and word size, every
// read checked against the file's size.
class ElfReader {
public:
    explicit ElfReader(const std::string& FileName) : in_(FileName, std::ios::binary) {
        if (!in_) return;
        in_.seekg(0, std::ios::end);
        size_ = static_cast<std::uint64_t>(in_.tellg());
    }

    // Must succeed before Number or Word is used: it sets the word size and byte order they decode
    // with. Byte 4 of the header tells ELF32 (1) from ELF64 (2), byte 5 little-endian (1) from
    // big-endian (2); other values are refused.
    bool Open() {
        unsigned char ident[16];
        if (!Read(0, ident, sizeof ident)) return false;
        if (std::memcmp(ident,
                        "\x7f"
                        "ELF",
                        4) != 0)
            return false;
        if (ident[4] != 1 && ident[4] != 2) return false;
        if (ident[5] != 1 && ident[5] != 2) return false;
        wide_ = ident[4] == 2;
        little_ = ident[5] == 1;
        return true;
    }

    bool Wide() const { return wide_; }
    std::uint64_t Size() const { return size_; }

    bool Read(std::uint64_t Offset, void* Out, std::uint64_t Count) {
        // Offset is compared first, so size_ - Offset cannot wrap, whereas the sum of Offset and
        // Count could overflow with values taken from the file.
        if (!in_ || Offset > size_ || Count > size_ - Offset) return false;
        in_.seekg(static_cast<std::streamoff>(Offset));
        return static_cast<bool>(
            in_.read(static_cast<char*>(Out), static_cast<std::streamsize>(Count)));
    }

    // An unsigned number of Bytes (2, 4 or 8) at Offset.
    std::optional<std::uint64_t> Number(std::uint64_t Offset, int Bytes) {
        unsigned char raw[8];
        if (!Read(Offset, raw, static_cast<std::uint64_t>(Bytes))) return std::nullopt;
        std::uint64_t value = 0;
        // The most significant byte goes in first: the little-endian bytes 34 12 are taken as
        // raw[1], then raw[0], giving 0x1234.
        for (int i = 0; i < Bytes; ++i) {
            const int at = little_ ? Bytes - 1 - i : i;
            value = (value << 8) | raw[at];
        }
        return value;
    }
    // A word of the file's class: 4 bytes in ELF32, 8 in ELF64.
    std::optional<std::uint64_t> Word(std::uint64_t Offset) {
        return Number(Offset, wide_ ? 8 : 4);
    }

private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
    bool wide_ = false;
    bool little_ = true;
};

// The descriptor of the first package note among the notes at Offset.
std::optional<std::string> PackageNoteIn(ElfReader& Elf, std::uint64_t Offset, std::uint64_t Size) {
    if (Size > kMaxNoteBytes) Size = kMaxNoteBytes;
    std::uint64_t at = 0;
    const auto align4 = [](std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; };
    while (at + 12 <= Size) {
        const auto nameSize = Elf.Number(Offset + at, 4);
        const auto descSize = Elf.Number(Offset + at + 4, 4);
        const auto type = Elf.Number(Offset + at + 8, 4);
        if (!nameSize || !descSize || !type) return std::nullopt;
        const std::uint64_t name = at + 12;
        // Name and descriptor are each padded to 4 bytes: in a note at 0 with a 4-byte name and a
        // 10-byte descriptor, the descriptor starts at 16 and the next note at 28.
        const std::uint64_t desc = name + align4(*nameSize);
        // The first test keeps Size - desc from wrapping. Together they also bound the string
        // allocated below, since Size is at most kMaxNoteBytes.
        if (desc > Size || *descSize > Size - desc) return std::nullopt;
        if (*type == kPackageNoteType && *nameSize == 4) {
            char owner[4];
            if (Elf.Read(Offset + name, owner, 4) && std::memcmp(owner, "FDO", 4) == 0) {
                std::string text(static_cast<std::size_t>(*descSize), '\0');
                if (!Elf.Read(Offset + desc, text.data(), *descSize)) return std::nullopt;
                // The descriptor is a zero-terminated, zero-padded string.
                text.resize(std::strlen(text.c_str()));
                return text;
            }
        }
        at = desc + align4(*descSize);
    }
    return std::nullopt;
}

// Looks the note up by section name. The names lie in a section of their own, whose offset and
// size must be known before any can be compared.
std::optional<std::string> FromSections(ElfReader& Elf) {
    const bool w = Elf.Wide();
    const auto tableOffset = Elf.Word(w ? 0x28 : 0x20);
    const auto entrySize = Elf.Number(w ? 0x3A : 0x2E, 2);
    const auto count = Elf.Number(w ? 0x3C : 0x30, 2);
    const auto namesIndex = Elf.Number(w ? 0x3E : 0x32, 2);
    if (!tableOffset || !entrySize || !count || !namesIndex || *tableOffset == 0)
        return std::nullopt;
    // The minimum entry size keeps the fields read below within their own entry. A count of zero
    // fails here as well, because no index is below it.
    if (*count > kMaxTableEntries || *namesIndex >= *count || *entrySize < (w ? 64u : 40u))
        return std::nullopt;
    const auto entry = [&](std::uint64_t Index) { return *tableOffset + Index * *entrySize; };
    // Offsets of a section entry's fields: offset, size (its name is first).
    const std::uint64_t offsetAt = w ? 0x18 : 0x10, sizeAt = w ? 0x20 : 0x14;
    const auto namesOffset = Elf.Word(entry(*namesIndex) + offsetAt);
    const auto namesSize = Elf.Word(entry(*namesIndex) + sizeAt);
    if (!namesOffset || !namesSize) return std::nullopt;
    constexpr std::string_view kName = ".note.package";
    for (std::uint64_t i = 0; i < *count; ++i) {
        const auto name = Elf.Number(entry(i), 4);
        if (!name || *name + kName.size() + 1 > *namesSize) continue;
        char text[kName.size() + 1];
        if (!Elf.Read(*namesOffset + *name, text, sizeof text)) continue;
        // The terminating zero is compared too, so a longer name that merely begins with
        // .note.package does not match.
        if (std::string_view(text, sizeof text) != std::string_view(".note.package\0", sizeof text))
            continue;
        const auto offset = Elf.Word(entry(i) + offsetAt);
        const auto size = Elf.Word(entry(i) + sizeAt);
        if (!offset || !size) return std::nullopt;
        return PackageNoteIn(Elf, *offset, *size);
    }
    return std::nullopt;
}

// Works from the program headers, which can still be there when the section table has been
// removed. A file may have several note segments, so one without a package note does not end the
// search.
std::optional<std::string> FromSegments(ElfReader& Elf) {
    const bool w = Elf.Wide();
    const auto tableOffset = Elf.Word(w ? 0x20 : 0x1C);
    const auto entrySize = Elf.Number(w ? 0x36 : 0x2A, 2);
    const auto count = Elf.Number(w ? 0x38 : 0x2C, 2);
    if (!tableOffset || !entrySize || !count || *tableOffset == 0) return std::nullopt;
    if (*count > kMaxTableEntries || *entrySize < (w ? 56u : 32u)) return std::nullopt;
    const std::uint64_t offsetAt = w ? 0x08 : 0x04, sizeAt = w ? 0x20 : 0x10;
    for (std::uint64_t i = 0; i < *count; ++i) {
        const std::uint64_t entry = *tableOffset + i * *entrySize;
        const auto type = Elf.Number(entry, 4);
        if (!type || *type != kSegmentNote) continue;
        const auto offset = Elf.Word(entry + offsetAt);
        const auto size = Elf.Word(entry + sizeAt);
        if (!offset || !size) continue;
        if (auto note = PackageNoteIn(Elf, *offset, *size)) return note;
    }
    return std::nullopt;
}

// A small reader of JSON text: enough to walk an object's top level.
class JsonScanner {
public:
    explicit JsonScanner(std::string_view Text) : text_(Text) {}

    void Blanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }
    bool Take(char C) {
        Blanks();
        if (pos_ < text_.size() && text_[pos_] == C) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool At(char C) {
        Blanks();
        return pos_ < text_.size() && text_[pos_] == C;
    }

    std::optional<std::string> String() {
        Blanks();
        return ReadJsonString(text_, pos_);
    }

    // Passes over any value: strings, and nested objects and arrays by their
    // brackets (strings inside them included); literals and numbers up to the
    // next delimiter. The depth is counted, not recursed.
    bool SkipValue() {
        Blanks();
        if (At('"')) return String().has_value();
        // For [1,{"a":2}], the depth goes 1, 2, 1, 0: the inner comma is passed at depth 1, and
        // the comma after the closing bracket stops the walk.
        int depth = 0;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '"') {
                if (!String()) return false;
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            if (c == '}' || c == ']') {
                // This bracket closes the enclosing object, so it is left unread, as is the comma
                // below, which JsonStringField takes to go on to the next field.
                if (depth == 0) return true;
                --depth;
            }
            if (c == ',' && depth == 0) return true;
            ++pos_;
        }
        // The text ran out, which is a failure only inside an open bracket.
        return depth == 0;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

std::optional<std::string> ReadElfPackageNote(const std::string& FileName) {
    ElfReader elf(FileName);
    if (!elf.Open()) return std::nullopt;
    if (auto note = FromSections(elf)) return note;
    return FromSegments(elf);
}

// object := '{' [ string ':' value { ',' string ':' value } ] '}'
std::optional<std::string> JsonStringField(std::string_view Json, std::string_view Key) {
    JsonScanner scan(Json);
    if (!scan.Take('{')) return std::nullopt;
    if (scan.Take('}')) return std::nullopt;
    do {
        const auto name = scan.String();
        if (!name || !scan.Take(':')) return std::nullopt;
        // The first field with this name decides: if its value is not a string, the result is
        // nullopt and later fields are not tried.
        if (*name == Key) {
            if (!scan.At('"')) return std::nullopt;
            return scan.String();
        }
        if (!scan.SkipValue()) return std::nullopt;
    } while (scan.Take(','));
    return std::nullopt;
}

// Drops everything up to the first colon, takes up to four numbers separated by dots and fills the
// rest with zeros: 2:1.10.03-4 becomes 1.10.03-4, the loop stops at the hyphen after three
// numbers, and the result is 1.10.3.0. Text without a leading digit, such as v1.2, gives nullopt.
std::optional<std::string> ReadElfPackageVersion(const std::string& FileName) {
    const auto note = ReadElfPackageNote(FileName);
    if (!note) return std::nullopt;
    const auto version = JsonStringField(*note, "version");
    if (!version) return std::nullopt;
    std::string_view text = *version;
    if (const auto colon = text.find(':'); colon != std::string_view::npos)
        text.remove_prefix(colon + 1);
    std::string dotted;
    int parts = 0;
    std::size_t i = 0;
    while (parts < 4 && i < text.size() && text[i] >= '0' && text[i] <= '9') {
        std::size_t end = i;
        // At most nine digits are taken, which keeps each number within 32 bits. A longer run
        // leaves a digit at end, not a dot, so the outer loop stops there.
        while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - i < 9)
            ++end;
        if (parts > 0) dotted += '.';
        // Leading zeros go, as in the PE version's numbers.
        std::size_t first = i;
        // The last digit stays, so 000 becomes 0 and not an empty part.
        while (first + 1 < end && text[first] == '0')
            ++first;
        dotted.append(text.substr(first, end - first));
        ++parts;
        if (end >= text.size() || text[end] != '.') break;
        i = end + 1;
    }
    if (parts == 0) return std::nullopt;
    for (; parts < 4; ++parts)
        dotted += ".0";
    return dotted;
}

} // namespace platform
