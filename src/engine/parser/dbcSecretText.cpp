#include "engine/parser/dbcSecretText.h"

namespace engine {

namespace {

bool IsWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The end (one past) of the quoted text that starts at i with quote q; a
// doubled quote stands for one inside it. The end of Sql when unterminated.
std::size_t QuotedEnd(std::string_view s, std::size_t i, char q) {
    for (std::size_t j = i + 1; j < s.size(); ++j) {
        if (s[j] != q) continue;
        if (j + 1 < s.size() && s[j + 1] == q) {
            ++j;
            continue;
        }
        return j + 1;
    }
    return s.size();
}

// The end of the comment at i ("--" to the line end, or slash-star to
// star-slash); i itself when no comment starts there.
std::size_t CommentEnd(std::string_view s, std::size_t i) {
    if (s.compare(i, 2, "--") == 0) {
        const std::size_t e = s.find('\n', i);
        return e == std::string_view::npos ? s.size() : e;
    }
    if (s.compare(i, 2, "/*") == 0) {
        const std::size_t e = s.find("*/", i + 2);
        return e == std::string_view::npos ? s.size() : e + 2;
    }
    return i;
}

bool IsPasswordWord(std::string_view w) {
    static constexpr std::string_view kWord = "PASSWORD";
    if (w.size() != kWord.size()) return false;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const char c = w[i] >= 'a' && w[i] <= 'z' ? char(w[i] - 'a' + 'A') : w[i];
        if (c != kWord[i]) return false;
    }
    return true;
}

} // namespace

std::string MaskPasswords(std::string_view Sql) {
    std::string out;
    out.reserve(Sql.size());
    std::size_t i = 0;
    bool afterPassword = false;
    while (i < Sql.size()) {
        const char c = Sql[i];
        if (const std::size_t e = CommentEnd(Sql, i); e != i) {
            out.append(Sql.substr(i, e - i));
            i = e;
            continue;
        }
        if (IsBlank(c)) {
            out += c;
            ++i;
            continue;
        }
        if (c == '\'' || c == '"') {
            const std::size_t e = QuotedEnd(Sql, i, c);
            if (afterPassword)
                out += "'***'";
            else
                out.append(Sql.substr(i, e - i));
            i = e;
            afterPassword = false;
            continue;
        }
        if (IsWordChar(c)) {
            std::size_t e = i;
            while (e < Sql.size() && IsWordChar(Sql[e]))
                ++e;
            const std::string_view word = Sql.substr(i, e - i);
            // An unquoted password is refused by the server, but is masked all the same.
            out.append(afterPassword ? std::string_view("***") : word);
            afterPassword = !afterPassword && IsPasswordWord(word);
            i = e;
            continue;
        }
        out += c;
        ++i;
        afterPassword = false;
    }
    return out;
}

} // namespace engine
