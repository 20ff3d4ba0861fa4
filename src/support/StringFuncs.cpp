/*
 * Helpers for byte strings (tokens, versions, trimming, ASCII case, paths and connection strings)
 * and for a list of named script streams. They share no state. The version routines both consume
 * their text through TakeComponent, so they agree on what a component is worth. The trimming
 * functions that return views point into the caller's text, which must outlive the result. Bad
 * input mostly shows in the return value; a stream index past the end throws.
 */
#include "support/StringFuncs.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace support {
namespace {

constexpr char kVersionSeparator = '.';

// Component: optional sign and decimal digits making up the whole text; anything else,
// including a value out of range, counts as 0.
long long ComponentValue(std::string_view Text) {
    long long Value = 0;
    const char* First = Text.data();
    const char* Last = First + Text.size();
    // from_chars accepts "-" but not "+", so the plus is skipped here.
    if (First != Last && *First == '+') ++First;
    if (First == Last) return 0;
    const auto [End, Err] = std::from_chars(First, Last, Value);
    // A number followed by other characters is refused as a whole: "3b" counts as 0, not 3.
    if (Err != std::errc() || End != Last) return 0;
    return Value;
}

// Splits off the first component of Rest (and its separator) and returns its value.
long long TakeComponent(std::string_view& Rest) {
    const auto Sep = Rest.find(kVersionSeparator);
    const long long Value = ComponentValue(Rest.substr(0, Sep));
    // Once the last component is taken Rest is empty, and further calls return 0; that is how
    // missing components come to count as 0.
    Rest = Sep == std::string_view::npos ? std::string_view() : Rest.substr(Sep + 1);
    return Value;
}

bool IsBlank(const std::string& S) {
    // Reading the bytes as unsigned keeps code page 1251 letters, which are above 0x7F, from
    // counting as blank.
    for (unsigned char C : S)
        if (C > ' ') return false;
    return true;
}

void CheckIndex(std::size_t Size, int Index) {
    // A negative Index would become a huge value in this cast; the callers return before that.
    if (static_cast<std::size_t>(Index) >= Size)
        throw std::out_of_range("script stream index " + std::to_string(Index) + " out of range (" +
                                std::to_string(Size) + " entries)");
}

} // namespace

int PosFrom(const std::string& SubStr, const std::string& S, int Offset) {
    if (SubStr.empty() || S.empty() || Offset < 1 || static_cast<std::size_t>(Offset) > S.size())
        return 0;
    // find counts from 0: looking for "b" in "abcb" from Offset 3 starts at index 2, finds index 3
    // and returns 4.
    const auto P = S.find(SubStr, static_cast<std::size_t>(Offset) - 1);
    return P == std::string::npos ? 0 : static_cast<int>(P) + 1;
}

int TokenCount(const std::string& S, const std::string& Delim) {
    if (S.empty()) return 0;
    if (Delim.empty()) return 1;
    int Count = 1;
    // The search resumes behind each match, so matches do not overlap: "aaa" split at "aa" counts
    // 2 tokens. GetToken steps the same way.
    for (auto P = S.find(Delim); P != std::string::npos; P = S.find(Delim, P + Delim.size()))
        ++Count;
    return Count;
}

std::string GetToken(const std::string& S, const std::string& Delim, int N) {
    if (S.empty() || N < 1) return {};
    if (Delim.empty()) return N == 1 ? S : std::string();
    std::size_t Start = 0;
    // Each pass moves Start behind one more delimiter. For token 2 of "a;b;c" Start becomes 2 and
    // End is 3, which gives "b".
    for (int I = 1; I < N; ++I) {
        const auto P = S.find(Delim, Start);
        if (P == std::string::npos) return {};
        Start = P + Delim.size();
    }
    const auto End = S.find(Delim, Start);
    return S.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
}

int CompareVersion(const std::string& A, const std::string& B) {
    std::string_view RestA = A;
    std::string_view RestB = B;
    // Equal rests end the loop, two empty ones included. "1.2" against "1.10" gives -1, since 2 <
    // 10 as numbers; "1.0" against "1" takes 0 from both sides and ends equal.
    while (RestA != RestB) {
        const long long X = TakeComponent(RestA);
        const long long Y = TakeComponent(RestB);
        if (Y < X) return 1;
        if (X < Y) return -1;
    }
    return 0;
}

std::string SortableVersion(const std::string& V) {
    std::string_view Rest = V;
    std::string Out;
    for (int I = 0; I < 4; ++I) {
        const long long Value = TakeComponent(Rest);
        // Five digits at least, the sign in front of them.
        const unsigned long long Magnitude =
            Value < 0 ? 0ULL - static_cast<unsigned long long>(Value) : Value;
        char Buf[32];
        // The width pads but does not cut: "1.2.3" gives "00001.00002.00003.00000", and 100000
        // keeps its six digits. The magnitude is unsigned because negating the lowest long long
        // would overflow.
        std::snprintf(Buf, sizeof Buf, "%s%05llu", Value < 0 ? "-" : "", Magnitude);
        if (I > 0) Out += kVersionSeparator;
        Out += Buf;
    }
    return Out;
}

std::string ResolvePath(const std::string& Path, const std::string& Base) {
    // This also catches the empty path, so Path[0] exists in the tests below.
    if (IsBlank(Path)) return Path;
    const bool HasDrive =
        Path.size() >= 2 && Path[1] == ':' &&
        ((Path[0] >= 'A' && Path[0] <= 'Z') || (Path[0] >= 'a' && Path[0] <= 'z'));
    const bool IsShare = Path.starts_with("\\\\") || Path.starts_with("//");
    // Shares must be recognised before the single backslash, or they would lose one and be put
    // under Base. With Base "/srv/", "\db\a.sql" becomes "/srv/db\a.sql".
    if (HasDrive || IsShare || Path[0] == '/') return Path;
    if (Path[0] == '\\') return Base + Path.substr(1);
    return Base + Path;
}

std::string Trimmed(std::string_view Text) {
    return std::string(TrimmedView(Text));
}

std::string_view TrimmedView(std::string_view Text) {
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    const auto first = Text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    // A byte that is not blank was found above, so the search from the end finds one too.
    return Text.substr(first, Text.find_last_not_of(kBlanks) - first + 1);
}

std::string TrimmedControls(std::string_view Text) {
    return std::string(TrimmedControlsView(Text));
}

std::string_view TrimmedControlsView(std::string_view Text) {
    std::size_t b = 0;
    std::size_t e = Text.size();
    // Without the cast, letters above 0x7F would be negative where char is signed, and would be
    // trimmed away.
    while (b < e && static_cast<unsigned char>(Text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(Text[e - 1]) <= ' ')
        --e;
    return Text.substr(b, e - b);
}

std::optional<int> ToInt(std::string_view Text) {
    std::string t = Trimmed(Text);
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    int value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The whole trimmed text must be consumed, so "12x" gives nothing, not 12.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return value;
}

namespace {

char UpperAsciiChar(char c) {
    // The explicit range, unlike toupper, does not depend on the locale.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::string UpperAscii(std::string_view Text) {
    std::string upper(Text);
    for (char& c : upper)
        c = UpperAsciiChar(c);
    return upper;
}

std::string LowerAscii(std::string_view Text) {
    std::string lower(Text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool SameText(std::string_view A, std::string_view B) {
    // Changing ASCII case keeps the length, so texts of different sizes cannot match.
    if (A.size() != B.size()) return false;
    for (std::size_t i = 0; i < A.size(); ++i)
        if (UpperAsciiChar(A[i]) != UpperAsciiChar(B[i])) return false;
    return true;
}

bool StartsWithText(std::string_view Text, std::string_view Prefix) {
    return Text.size() >= Prefix.size() && SameText(Text.substr(0, Prefix.size()), Prefix);
}

std::string QuotedLiteral(std::string_view Text) {
    std::string quoted = "'";
    for (char c : Text) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    return quoted + "'";
}

bool FileExists(const std::string& Path) {
    // With an error code, a path that cannot be examined gives false instead of an exception.
    std::error_code ec;
    return !Path.empty() && std::filesystem::is_regular_file(Path, ec);
}

std::string ChangeFileExt(const std::string& Path, const std::string& Ext) {
    const size_t slash = Path.find_last_of("/\\");
    const size_t dot = Path.find_last_of('.');
    // A dot in a folder name does not count: "/srv/a.b/main" with ".bak" becomes
    // "/srv/a.b/main.bak". A name that starts with its only dot is replaced whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return Path.substr(0, dot) + Ext;
    return Path + Ext;
}

std::string IncludeTrailingSlash(const std::string& Path) {
    return Path.empty() || Path.back() == '/' ? Path : Path + "/";
}

int AddScriptStream(ScriptStreamList& List, const std::string& Name,
                    std::unique_ptr<ScriptStream> Stream) {
    List.push_back({Name, std::move(Stream)});
    return static_cast<int>(List.size()) - 1;
}

const ScriptStreamEntry* GetScriptStream(const ScriptStreamList& List, int Index) {
    if (Index < 0) return nullptr;
    CheckIndex(List.size(), Index);
    // The pointer leads into the vector, so adding or freeing entries can invalidate it.
    return &List[static_cast<std::size_t>(Index)];
}

void FreeScriptStream(ScriptStreamList& List, int Index) {
    if (Index < 0) return;
    CheckIndex(List.size(), Index);
    // Later entries move down, so indexes above this one that callers hold drop by one.
    List.erase(List.begin() + Index);
}

bool SplitDatabasePath(const std::string& Path, DatabasePath& Out) {
    // Out is reset first, so a false result leaves no parts from an earlier call.
    Out = DatabasePath{};
    if (Path.empty()) return false;
    if (Path.find("\\\\") != std::string::npos) {
        // "\\server\path": the server runs to the next backslash.
        const std::string rest = Path.size() > 2 ? Path.substr(2) : std::string();
        const size_t slash = rest.find('\\');
        if (slash == std::string::npos) return false;
        Out.Kind = DatabasePathKind::UncServer;
        // "\\srv\db\main.fdb" gives the server "srv" and the file "db\main.fdb", without the
        // backslash between them.
        Out.Server = rest.substr(0, slash);
        Out.FilePath = rest.substr(slash + 1);
        return true;
    }
    const size_t colon = Path.find(':');
    if (colon != std::string::npos && colon != 1) {
        const size_t at = Path.find('@');
        // The "@" wins over the colon because the file part may have a drive letter: "srv@C:\db"
        // splits into "srv" and "C:\db".
        const size_t split = at != std::string::npos ? at : colon;
        Out.Kind =
            at != std::string::npos ? DatabasePathKind::AtServer : DatabasePathKind::ColonServer;
        Out.Server = Path.substr(0, split);
        Out.FilePath = Path.substr(split + 1);
        return true;
    }
    Out.Kind = DatabasePathKind::Local;
    Out.FilePath = Path;
    return true;
}

} // namespace support
