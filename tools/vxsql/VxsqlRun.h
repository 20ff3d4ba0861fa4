// "vxsql run": loads a script and executes it on a Firebird database with
// the schema engine.
#pragma once

#include "engine/frame/dbcDBOptions.h"

#include <iosfwd>
#include <string>

namespace vxsql {

struct RunOptions {
    std::string Script;   // file name, or "-" for standard input
    std::string Database; // local path (embedded engine) or host:path (server)
    std::string User = "SYSDBA";
    // Name of the environment variable that holds the password; empty for
    // none. The password itself never appears on the command line.
    std::string PasswordEnv;
    // Character set of the connection; empty: the database's default.
    std::string CharSet;
    // SQL dialect of the connection; 0: the database's own (3 for a database
    // the run creates).
    int Dialect = 0;
    std::string ClientLibrary;
    // The statement level; chosen by the server the run attaches to unless
    // ServerVersionGiven (st_FireBird_3x for Firebird 3 or later).
    engine::TIBSQLServerVersionType ServerVersion = engine::st_FireBird_3x;
    bool ServerVersionGiven = false;
    // "engine" or "script": who decides where transactions end; empty: the
    // script at st_FireBird_3x (as isql), the engine at the older levels.
    std::string Transactions;
    bool BreakOnError = false;
    bool Quiet = false; // no log lines
    // Create Database first when the script has no CREATE DATABASE.
    bool Create = false;
    // Show a progress bar on Err (Err is a terminal).
    bool Progress = false;
};

// Log lines go to Out, errors to Err. Exit status: 0 when the run
// succeeded, 1 when it did not, 2 when the script or the password cannot be
// read.
int RunScript(const RunOptions& Options, std::istream& In, std::ostream& Out, std::ostream& Err);

} // namespace vxsql
