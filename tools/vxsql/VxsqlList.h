// "vxsql list": loads a script and prints its statement records and messages.
#pragma once

#include "engine/frame/dbcDBOptions.h"

namespace engine {
class TIBSQLExec;
}

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace vxsql {

struct ListOptions {
    std::string Script; // file name, or "-" for standard input
    engine::TIBSQLServerVersionType ServerVersion = engine::st_FireBird_3x;
    // The dialect the parser starts at; 0: 3 at st_FireBird_3x, else 1.
    int Dialect = 0;
    bool Verbose = false;
    // Show a progress indicator on Err for long scripts (Err is a terminal).
    bool Progress = false;
};

// Exit status: 0 without errors in the messages, 1 with errors, 2 when the
// script cannot be read.
int RunList(const ListOptions& Options, std::istream& In, std::ostream& Out, std::ostream& Err);

// A field of a tab-separated line, written to a stream: backslash, tab, CR
// and LF are written as \\, \t, \r and \n; every other byte passes unchanged.
struct EscapeField {
    std::string_view Text;
};
std::ostream& operator<<(std::ostream& Out, EscapeField Field);

// The end of list and model: the load's messages on Err (kind, line, column,
// text), Out flushed, Exec kept until the process ends. Returns the exit
// status: 1 when the messages hold an error, else 0.
int FinishLoad(std::unique_ptr<engine::TIBSQLExec> Exec, std::ostream& Out, std::ostream& Err);

} // namespace vxsql
