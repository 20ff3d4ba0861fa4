#pragma once

// Text, path and version routines of the update run. Texts are 8-bit (code page 1251) byte
// strings; positions are 1-based, 0 meaning "not found".

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/MemTable.h"

namespace support {

// Position of the first SubStr in S at or after Offset (byte comparison); 0 when there is none,
// when S or SubStr is empty, or when Offset is below 1 or past the end of S.
int PosFrom(const std::string& SubStr, const std::string& S, int Offset);

// 0 for an empty S, else the number of Delim occurrences plus 1.
int TokenCount(const std::string& S, const std::string& Delim);

// The N-th token (1-based) of S split at Delim; empty when S has fewer than N tokens.
std::string GetToken(const std::string& S, const std::string& Delim, int N);

// Compares dotted versions component by component as integers (a missing or non-numeric
// component is 0): -1 when A is lower, 0 when equal, 1 when A is higher.
int CompareVersion(const std::string& A, const std::string& B);

// The first four components of V, each zero-padded to at least five digits, joined by ".".
std::string SortableVersion(const std::string& V);

// Path against the directory Base (ending with "/"): absolute paths ("/..."), drive paths
// ("C:..."), share paths ("\\..." or "//...") and blank texts come back unchanged; a leading "\"
// is dropped before Base is put in front.
std::string ResolvePath(const std::string& Path, const std::string& Base);

// Text without the blanks around it (space, tab, CR, LF, vertical tab, form feed).
std::string Trimmed(std::string_view Text);
// The same, as a view of Text.
std::string_view TrimmedView(std::string_view Text);

// Text without the bytes up to and including the space around it: blanks and
// every other control character (NUL included), as a script's and a server's
// texts are trimmed.
std::string TrimmedControls(std::string_view Text);
// The same, as a view of Text (no allocation, for the parser's hot path).
std::string_view TrimmedControlsView(std::string_view Text);

// The integer Text holds: [ "-" | "+" ] digit { digit }, blanks around
// allowed; nothing for any other text or one out of range.
std::optional<int> ToInt(std::string_view Text);

// Text with the ASCII letters upper-cased and every other byte as it is: the
// upper-casing for names compared byte for byte whatever their code page
// (code-page-1251 and UTF-8 letters pass through unchanged).
std::string UpperAscii(std::string_view Text);

// Text with the ASCII letters lower-cased and every other byte as it is.
std::string LowerAscii(std::string_view Text);

// Whether A and B are the same ignoring the case of ASCII letters (other
// bytes compare exactly).
bool SameText(std::string_view A, std::string_view B);

// Whether Text begins with Prefix, ignoring the case of ASCII letters.
bool StartsWithText(std::string_view Text, std::string_view Prefix);

// Text as an SQL string literal: in single quotes, inner single quotes doubled.
std::string QuotedLiteral(std::string_view Text);

// Whether Path names a regular file (false for an empty path, a folder, a device).
bool FileExists(const std::string& Path);

// Path with its extension (from the last "." of the file name on) replaced by
// Ext, or Ext appended when the file name has none. "/" and "\" both end a
// folder part.
std::string ChangeFileExt(const std::string& Path, const std::string& Ext);

// Appends "/" unless Path is empty or already ends with it.
std::string IncludeTrailingSlash(const std::string& Path);

// The forms of a database connection string.
enum class DatabasePathKind : int {
    Local = 0,       // a path on this machine: /srv/db/main.fdb, C:\db\main.fdb
    UncServer = 1,   // \\server\path
    AtServer = 2,    // server@path
    ColonServer = 3, // server:path
};

struct DatabasePath {
    DatabasePathKind Kind = DatabasePathKind::Local;
    std::string Server;
    std::string FilePath;
};

// Splits a connection string into its server and file parts; false for an
// empty one and for \\server without a further backslash. A ":" in second
// place is a drive letter, not a server.
bool SplitDatabasePath(const std::string& Path, DatabasePath& Out);

// Script streams: named in-memory script contents; the list owns the streams.
using ScriptStream = std::string;

struct ScriptStreamEntry {
    std::string Name;
    std::unique_ptr<ScriptStream> Stream; // may be empty
};

using ScriptStreamList = std::vector<ScriptStreamEntry>;

// Appends Name with Stream; the list takes the stream over. Returns the new entry's index.
int AddScriptStream(ScriptStreamList& List, const std::string& Name,
                    std::unique_ptr<ScriptStream> Stream);

// Entry Index, or nullptr for a negative Index; std::out_of_range past the end.
const ScriptStreamEntry* GetScriptStream(const ScriptStreamList& List, int Index);

// Frees the stream of entry Index and deletes the entry; nothing for a negative Index;
// std::out_of_range past the end.
void FreeScriptStream(ScriptStreamList& List, int Index);

} // namespace support
