#pragma once

// The schema engine's events as the run handles them: log lines and errors
// of the executor go into the run's log (errors also into LastError), the
// other events only keep the window responsive. Engine texts are code page
// 1251; they become UTF-8 here.

#include <string>

namespace engine {
class TIBSQLExec;
class TDBCConnectionFIB;
} // namespace engine

namespace updaterun {

class TRunHost;

// An invisible log line, then one pass of the message pump.
void IBSQLExecLogNextLine(TRunHost& Host, const std::string& LogText);
// An invisible "IBSQLExecErrorMessage:" line; the text becomes LastError.
void IBSQLExecErrorMessage(TRunHost& Host, const std::string& ErrText);
// One pass of the message pump.
void IBSQLExecBeforeStatementExecute(TRunHost& Host, int Index);
// One pass of the message pump; the connection's own text is dropped.
void DBCConnectionFIBLogNextLine(TRunHost& Host, const std::string& LogText);

// Binds the handlers above to Exec and Connection for Host. Errors the
// connection reports itself go to the executor's error handler, so that an
// unattended run never waits on a message box.
void ConnectEngineEvents(TRunHost& Host, engine::TIBSQLExec& Exec,
                         engine::TDBCConnectionFIB& Connection);

} // namespace updaterun
