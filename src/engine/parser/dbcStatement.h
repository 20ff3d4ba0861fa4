// The statement record the parser hands to the executor: the statement's own
// text (without its terminator) and its classification.
#pragma once

#include "engine/model/dbcClasses.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// What kind of statement a record is, and so how the executor runs it.
enum TStatementType : std::uint8_t {
    sqlConnect = 0,
    sqlReconnect = 1,
    sqlCreateDatabase = 2,
    sqlSet = 3, // SET AUTODDL and the other SET forms passed through
    sqlSetBlobFile = 4,
    sqlDDL = 6,
    sqlSetNames = 10,
    sqlSetDialect = 12,
    sqlDescription = 13,
    sqlSelect = 14,
    sqlInsert = 15,
    sqlUpdate = 16,
    sqlDelete = 17,
    sqlExecute = 18,  // EXECUTE PROCEDURE, EXECUTE BLOCK (st_FireBird_3x)
    sqlCommit = 19,   // COMMIT [WORK] (st_FireBird_3x)
    sqlRollback = 20, // ROLLBACK [WORK] (st_FireBird_3x)
    // A statement the parser could not read: its whole text up to the
    // script's terminator. The engine does not run it.
    sqlUnparsed = 21,
};

// What a statement does to its object.
enum TStatementAction : std::uint8_t {
    saNone = 0,
    saCreate = 1,
    saAlter = 2,
    saDrop = 3,
    saSetting = 8,
    saDescription = 11,
    saInsert = 12,
    saUpdate = 13,
    saDelete = 14,
};

// Splits Text into lines at CR LF, CR or LF; a final line break ends the
// last line and adds no empty one (as a string list reads a text).
std::vector<std::string> SplitScriptLines(std::string_view Text);

// The lines of a statement's text, kept as one text: the lines joined with
// CR LF (a script has tens of thousands of statements with bodies of many
// lines, and a string per line costs more than the text itself). Reads like
// the list of lines it replaces. A text that is already in that form and
// lies in a shared script text is kept as a part of it, without a copy.
class TStatementLines {
public:
    TStatementLines() = default;
    // The lines of Text (CR LF, CR or LF end a line; see SplitScriptLines).
    // When Source is given and holds Text, the record shares Source.
    explicit TStatementLines(std::string_view Text,
                             std::shared_ptr<const std::string> Source = nullptr);

    bool empty() const { return FCount == 0; }
    std::size_t size() const { return FCount; }
    // Line I (from 0) and the first and last lines; the list must not be empty.
    std::string operator[](std::size_t I) const;
    std::string front() const { return (*this)[0]; }
    std::string back() const { return (*this)[FCount - 1]; }
    // The lines joined with CR LF.
    std::string_view Joined() const {
        return FSource ? std::string_view(*FSource).substr(FOffset, FLength)
                       : std::string_view(FText);
    }
    std::vector<std::string> ToVector() const;

    friend bool operator==(const TStatementLines& A, const TStatementLines& B) {
        return A.FCount == B.FCount && A.Joined() == B.Joined();
    }
    friend bool operator==(const TStatementLines& A, const std::vector<std::string>& B) {
        return A.ToVector() == B;
    }

private:
    std::string FText;                          // the text, when it is not shared
    std::shared_ptr<const std::string> FSource; // the script text it is a part of
    std::size_t FOffset = 0;                    // where in FSource
    std::size_t FLength = 0;
    std::size_t FCount = 0;
};

class TStatement {
public:
    TStatement() = default;
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    // A script makes tens of thousands of records: they live in the object
    // pool, next to the schema objects of the load.
    static void* operator new(std::size_t Size) { return PoolAllocate(Size); }
    static void operator delete(void* P, std::size_t Size) noexcept { PoolRelease(P, Size); }

    // Replaces SQL by the lines of Text (CR LF, CR or LF end a line); shares
    // Source when Text lies in it (see TStatementLines).
    void SetText(std::string_view Text, std::shared_ptr<const std::string> Source = nullptr);
    // The lines joined with CR LF.
    std::string_view Text() const { return SQL.Joined(); }

    TStatementLines SQL;
    TStatementType StatementType = sqlConnect; // 0 until the record is classified
    TStmtObjType ObjType = sotNone;
    TStatementAction Action = saNone;
    std::string ObjName;
    std::string SubName;     // owner of a column or parameter
    std::string Description; // text of a description statement
    // Script line where the statement starts (from 1); 0 when not known.
    std::int32_t Line = 0;
    // For an sqlUnparsed record: its text is certainly the whole statement,
    // ended by a terminator that no routine body can hold (the script's own
    // terminator other than ";", or a statement that has no body).
    bool CertainExtent = false;
};

} // namespace engine
