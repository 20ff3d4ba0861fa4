// A whole script as the parser reads it: one buffer in which every line ends
// with CR LF, and the number of lines. Built once from a raw text or from a
// list of lines, so that a load keeps one copy of the script instead of a
// string per line.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The number of LF characters in Text, counted eight bytes at a time.
std::size_t CountLineFeeds(std::string_view Text) noexcept;

struct TScriptText {
    std::string Text;           // the lines, each followed by CR LF
    std::int32_t LineCount = 0; // lines in Text
    // The line break the script itself was written with: LF when most of
    // its line ends were a bare LF, else CR LF. Text sent to a server uses
    // it, so that a stored source keeps the script's own line ends.
    std::string LineBreak = "\r\n";

    // Lines joined as they are, each followed by CR LF.
    static TScriptText FromLines(const std::vector<std::string>& Lines);
    // Raw split at CR LF, CR or LF (a final line break adds no empty line),
    // as the lines of SplitScriptLines joined with CR LF. Takes the text
    // over without a copy when it already has that form.
    static TScriptText FromRaw(std::string Raw);
    // Everything Stream holds from its current position, read through its
    // buffer (the stream's state flags are left as they are).
    static std::string ReadAll(std::istream& Stream);
    // FromRaw of everything Stream holds from its current position, turned
    // into CR LF lines piece by piece as it is read: no copy of the raw text.
    static TScriptText FromStream(std::istream& Stream);
};

// Builds a TScriptText from raw text handed over in pieces (a CR LF may be
// split between two pieces): the same text, line count and line break as
// FromRaw of the pieces joined.
class TScriptJoiner {
public:
    // Room for about Bytes of raw text.
    void Reserve(std::size_t Bytes);
    void Add(std::string_view Piece);
    TScriptText Finish();

private:
    void EndLine(bool BareLf);

    TScriptText FScript;
    std::size_t FLines = 0;
    std::size_t FBareLf = 0;
    bool FAfterCr = false; // the last byte so far was a CR
    bool FOpen = false;    // bytes after the last line end
};

} // namespace engine
