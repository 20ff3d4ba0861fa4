// The statement record the parser hands to the executor: the statement's own
// text (without its terminator) and its classification.
#pragma once

#include "engine/model/dbcClasses.h"

#include <cstdint>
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

class TStatement {
public:
    TStatement() = default;
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    // Replaces SQL by the lines of Text (CR LF, CR or LF end a line).
    void SetText(std::string_view Text);
    // The lines joined with CR LF.
    std::string Text() const;

    std::vector<std::string> SQL;
    TStatementType StatementType = sqlConnect; // 0 until the record is classified
    TStmtObjType ObjType = sotNone;
    TStatementAction Action = saNone;
    std::string ObjName;
    std::string SubName;     // owner of a column or parameter
    std::string Description; // text of a description statement
    // Script line where the statement starts (from 1); 0 when not known.
    std::int32_t Line = 0;
};

} // namespace engine
