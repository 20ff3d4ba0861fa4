#pragma once

// The plain script runner: one line of a package's before or after script
// run on a connection and transaction the caller controls.

#include "platform/FbDatabase.h"
#include "platform/FbTransaction.h"
#include "platform/FbValue.h"

#include <string>
#include <string_view>
#include <vector>

namespace updaterun {

// What a line is run as, decided by its first seven characters upper-cased.
enum class SqlLineKind : int {
    DataStatement = 0, // "SELECT ", "UPDATE ", "INSERT ", "DELETE ": the line as written
    ProcedureCall = 1, // anything else: the name (and arguments) of a stored procedure
};

SqlLineKind ClassifySqlLine(std::string_view SQL);

// The text sent to the server for SQL with ValueCount values: a data
// statement unchanged; otherwise "EXECUTE  PROCEDURE " + SQL, followed by
// "(?P0,?P1,...)" when values are given.
std::string SqlLineText(std::string_view SQL, std::size_t ValueCount);

// Runs SQL on Database in Transaction with a query of its own, binding
// Values by position. True when it ran; false with the server's message in
// ErrorText when it failed. False without touching ErrorText when Database
// is not connected. The transaction is neither started nor ended here; a
// SELECT is run and its first row fetched, the row is not used.
bool ExecSQLStatement(platform::FbDatabase& Database, platform::FbTransaction& Transaction,
                      const std::string& SQL, std::string& ErrorText,
                      const std::vector<platform::FbValue>& Values = {});

} // namespace updaterun
