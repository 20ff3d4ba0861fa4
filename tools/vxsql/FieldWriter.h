// Tab-separated lines gathered in a buffer and handed to a stream in large
// pieces, so that a list of many short fields costs one stream write per
// piece instead of a formatted insertion per field.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace vxsql {

// Appends Text to To with backslash, tab, CR and LF written as \\, \t, \r
// and \n; every other byte passes unchanged.
void AppendEscaped(std::string& To, std::string_view Text);

class TFieldWriter {
public:
    explicit TFieldWriter(std::ostream& Out);
    ~TFieldWriter(); // writes what is left
    TFieldWriter(const TFieldWriter&) = delete;
    TFieldWriter& operator=(const TFieldWriter&) = delete;

    void Number(std::int64_t Value);
    void Escaped(std::string_view Text) { AppendEscaped(Buffer, Text); }
    void Char(char C) { Buffer += C; }
    // Ends a line, and hands the buffer to the stream once it is large.
    void EndLine();
    void Flush();

private:
    std::ostream& Out;
    std::string Buffer;
};

} // namespace vxsql
