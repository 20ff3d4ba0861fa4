// Where a statement of a script ends, found from the text alone before the
// grammar reads it: at the script's terminator, outside string literals
// (their quote doubled inside them; Q'<...>' literals end at their own
// closing pair) and comments ("--" to the end of the
// line, "/*" to the next "*/").
#pragma once

#include <cstddef>
#include <string_view>

namespace engine {

struct TStatementExtent {
    // 0-based index of the terminator's first character; the size of the
    // text when no terminator ends the statement.
    std::size_t End = 0;
    // 0-based index just past the terminator (End when there is none).
    std::size_t Next = 0;
    // A terminator ends the statement.
    bool Terminated = false;
    // The extent holds whatever the grammar makes of the text: it is ended
    // by a terminator, and the statement defines no routine while ";" is
    // the terminator.
    bool Certain = false;
};

// The extent of the statement that starts at the 0-based index From of
// Source, under Terminator. While the terminator is ";", a statement that
// defines a routine (CREATE, ALTER, RECREATE or CREATE OR ALTER of a
// PROCEDURE, TRIGGER, FUNCTION or PACKAGE; EXECUTE BLOCK) holds ";" inside
// its body: it ends at the ";" after the END that closes its outermost
// BEGIN, counted as the statement parser scans a body (CASE opens an END as
// well; the ";" of a DECLARE before the body ends nothing, nor does anything
// inside a sub-routine declared there), and its extent is not certain.
TStatementExtent FindStatementExtent(std::string_view Source, std::size_t From,
                                     std::string_view Terminator);

// Whether Text holds nothing but blanks and comments.
bool BlanksAndCommentsOnly(std::string_view Text);

} // namespace engine
