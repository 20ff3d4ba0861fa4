/*
 * Splits SQL text into pieces in one pass from left to right and rewrites its parameter markers.
 * The main loop picks the kind of piece from the next few characters; the method for that kind
 * copies the piece, or writes "?" for a marker, and moves the shared index past it. Literals,
 * quoted identifiers and comments are copied whole, so a ":" or "?" inside them is not taken for a
 * marker.
 */
#include "platform/FbSqlParams.h"

namespace platform {

namespace {

bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '$';
}

class Scanner {
public:
    explicit Scanner(std::string_view sql) : s(sql) {}

    // text := { literal | qliteral | quoted | linecomment | blockcomment | marker | other }
    FbParsedSql Run() {
        while (i < s.size()) {
            const char c = s[i];
            if (c == '\'') {
                CopyQuoted('\'');
            } else if (c == '"') {
                CopyQuoted('"');
            } else if ((c == 'q' || c == 'Q') && At(i + 1) == '\'' && At(i + 2) != '\0' &&
                       (i == 0 || !IsNameChar(s[i - 1]))) {
                // A q that ends a longer name does not open such a literal, hence the test of the
                // character before it.
                CopyAlternativeLiteral();
            } else if (c == '-' && At(i + 1) == '-') {
                CopyUntil("\n", 2);
            } else if (c == '/' && At(i + 1) == '*') {
                CopyUntil("*/", 2);
            } else if (c == ':' && IsNameStart(At(i + 1))) {
                Marker();
            } else if (c == '?') {
                Marker();
            } else {
                Copy(1);
            }
        }
        return std::move(out);
    }

private:
    // Gives '\0' past the end, so looking ahead needs no bounds check.
    char At(std::size_t k) const { return k < s.size() ? s[k] : '\0'; }

    void Copy(std::size_t n) {
        out.Text.append(s.substr(i, n));
        i += n;
    }

    // literal := "'" { char | "''" } "'" ; quoted := '"' { char | '""' } '"'
    // An unterminated one runs to the end of the text.
    void CopyQuoted(char q) {
        std::size_t k = i + 1;
        while (k < s.size()) {
            if (s[k] == q) {
                // A doubled quote stands for one quote inside the text: 'it''s' is copied as one
                // literal.
                if (At(k + 1) == q) {
                    k += 2;
                    continue;
                }
                ++k;
                break;
            }
            ++k;
        }
        Copy(k - i);
    }

    // qliteral := ("q" | "Q") "'" open { char } close "'"
    void CopyAlternativeLiteral() {
        const char close = AlternativeQuoteClose(s[i + 2]);
        std::size_t k = i + 3;
        // Only the closing character followed by a quote ends it: in Q'[a]b]' the first ] is text.
        while (k < s.size() && !(s[k] == close && At(k + 1) == '\''))
            ++k;
        k = k < s.size() ? k + 2 : s.size();
        Copy(k - i);
    }

    // linecomment := "--" { char } newline ; blockcomment := "/*" { char } "*/"
    void CopyUntil(std::string_view end, std::size_t openLength) {
        const std::size_t k = s.find(end, i + openLength);
        Copy(k == std::string_view::npos ? s.size() - i : k + end.size() - i);
    }

    // marker := (":" | "?") name | "?" ; name := namestart { namechar }
    void Marker() {
        std::size_t k = i + 1;
        // The first character must be able to start a name: "?1" gives a marker with an empty
        // name, and the 1 is copied as text.
        while (k < s.size() && IsNameChar(s[k]) && (k > i + 1 || IsNameStart(s[k])))
            ++k;
        out.Markers.emplace_back(s.substr(i + 1, k - i - 1));
        out.Text += '?';
        i = k;
    }

    std::string_view s;
    std::size_t i = 0;
    FbParsedSql out;
};

} // namespace

FbParsedSql ParseSqlParams(std::string_view sql) {
    return Scanner(sql).Run();
}

} // namespace platform
