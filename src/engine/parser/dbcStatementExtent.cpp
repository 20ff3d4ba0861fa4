#include "engine/parser/dbcStatementExtent.h"

#include "platform/FbSqlParams.h"

#include <array>

namespace engine {

namespace {

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsWordChar(char c) {
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '$' || c == '_';
}

bool IsWord(std::string_view Text, std::string_view Upper) {
    if (Text.size() != Upper.size()) return false;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        char c = Text[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != Upper[i]) return false;
    }
    return true;
}

// Reads the text from At: comments and blanks are passed over, a string
// literal or a word is one item, anything else one character. Returns the
// index after the item; Word is the item when it is a word, else empty.
class TScan {
public:
    explicit TScan(std::string_view Source) : FSource(Source) {}

    // Passes over blanks and comments from At; returns the index of the
    // next item (the size of the text at the end).
    std::size_t SkipBlanks(std::size_t At) const {
        const std::size_t n = FSource.size();
        while (At < n) {
            const char c = FSource[At];
            const char next = At + 1 < n ? FSource[At + 1] : '\0';
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++At;
            } else if (c == '-' && next == '-') {
                const std::size_t lf = FSource.find('\n', At + 2);
                At = lf == std::string_view::npos ? n : lf;
            } else if (c == '/' && next == '*') {
                const std::size_t close = FSource.find("*/", At + 2);
                At = close == std::string_view::npos ? n : close + 2;
            } else {
                break;
            }
        }
        return At;
    }

    // The item at At (not a blank or comment); its word in Word.
    std::size_t Item(std::size_t At, std::string_view& Word) const {
        const std::size_t n = FSource.size();
        Word = {};
        const char c = FSource[At];
        if (c == '\'' || c == '"') {
            std::size_t i = At + 1;
            while (i < n) {
                if (FSource[i] == c) {
                    if (i + 1 < n && FSource[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    return i + 1;
                }
                ++i;
            }
            return n;
        }
        if ((c == 'Q' || c == 'q') && At + 2 < n && FSource[At + 1] == '\'')
            return AlternativeQuoteEnd(At + 2);
        if (IsLetter(c)) {
            std::size_t i = At + 1;
            while (i < n && IsWordChar(FSource[i]))
                ++i;
            Word = FSource.substr(At, i - At);
            return i;
        }
        return At + 1;
    }

private:
    // The end of Q'<...>' whose opening character is at Open: past the
    // partner of ( [ { < (else the same character) followed by a quote.
    std::size_t AlternativeQuoteEnd(std::size_t Open) const {
        const char close = platform::AlternativeQuoteClose(FSource[Open]);
        for (std::size_t i = Open + 1; i + 1 < FSource.size(); ++i)
            if (FSource[i] == close && FSource[i + 1] == '\'') return i + 2;
        return FSource.size();
    }

    std::string_view FSource;
};

// Whether the statement at From defines a routine, judged by its first words.
bool DefinesRoutine(const TScan& Scan, std::string_view Source, std::size_t From) {
    std::array<std::string_view, 4> words;
    std::size_t at = From;
    for (auto& w : words) {
        at = Scan.SkipBlanks(at);
        if (at >= Source.size()) break;
        at = Scan.Item(at, w);
        if (w.empty()) break;
    }
    if (IsWord(words[0], "EXECUTE")) return IsWord(words[1], "BLOCK");
    std::size_t kind = 1;
    if (IsWord(words[0], "CREATE") && IsWord(words[1], "OR") && IsWord(words[2], "ALTER"))
        kind = 3;
    else if (!IsWord(words[0], "CREATE") && !IsWord(words[0], "ALTER") &&
             !IsWord(words[0], "RECREATE"))
        return false;
    for (const char* k : {"PROCEDURE", "TRIGGER", "FUNCTION", "PACKAGE"})
        if (IsWord(words[kind], k)) return true;
    return false;
}

} // namespace

bool BlanksAndCommentsOnly(std::string_view Text) {
    return TScan(Text).SkipBlanks(0) == Text.size();
}

TStatementExtent FindStatementExtent(std::string_view Source, std::size_t From,
                                     std::string_view Terminator) {
    const TScan scan(Source);
    const std::size_t n = Source.size();
    const bool counting = Terminator == ";" && DefinesRoutine(scan, Source, From);
    int depth = 0;
    int parens = 0;
    bool declaration = false;
    // A sub-routine declared before the body (DECLARE FUNCTION / PROCEDURE):
    // a ";" before its AS ends a forward declaration; after its AS the ";"
    // of its own declarations end nothing, and the END of its block ends it
    // (a ";" right after that END belongs to it).
    bool subRoutine = false;
    bool subBody = false;
    bool optionalSemicolon = false;
    std::string_view previous;
    std::size_t at = From;
    while ((at = scan.SkipBlanks(at)) < n) {
        if (!Terminator.empty() && Source.compare(at, Terminator.size(), Terminator) == 0) {
            if (!counting || (depth == 0 && !declaration && !optionalSemicolon)) {
                TStatementExtent e;
                e.End = at;
                e.Next = at + Terminator.size();
                e.Terminated = true;
                e.Certain = !counting;
                return e;
            }
            // A ";" inside the body, or the one that ends a declaration.
            if (depth == 0 && !(subRoutine && subBody)) {
                declaration = false;
                subRoutine = false;
            }
            optionalSemicolon = false;
            at += Terminator.size();
            continue;
        }
        std::string_view word;
        const std::size_t start = at;
        at = scan.Item(at, word);
        if (!counting) continue;
        optionalSemicolon = false;
        if (word.empty()) {
            if (Source[start] == '(') ++parens;
            if (Source[start] == ')' && parens > 0) --parens;
            previous = {};
            continue;
        }
        if (IsWord(word, "BEGIN") || IsWord(word, "CASE"))
            ++depth;
        else if (IsWord(word, "END")) {
            if (depth > 0 && --depth == 0 && subRoutine && subBody) {
                subRoutine = subBody = declaration = false;
                optionalSemicolon = true;
            }
        } else if (depth == 0 && IsWord(word, "DECLARE"))
            declaration = true;
        else if (depth == 0 && declaration && IsWord(previous, "DECLARE") &&
                 (IsWord(word, "FUNCTION") || IsWord(word, "PROCEDURE")))
            subRoutine = true;
        else if (depth == 0 && parens == 0 && subRoutine && IsWord(word, "AS"))
            subBody = true;
        previous = word;
    }
    TStatementExtent e;
    e.End = e.Next = n;
    return e;
}

} // namespace engine
