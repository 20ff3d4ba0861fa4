/*
 * Connects the schema engine's callbacks to the run's host. Texts arrive in code page 1251 and are
 * turned into UTF-8 before they reach the log or LastError. Log lines and statement starts also
 * run the host's message pump, while an error only records its text.
 */
#include "updaterun/log/EngineLog.h"

#include "engine/exec/dbcIBSQLExec.h"
#include "engine/frame/dbcConnection_FIB.h"
#include "platform/CodePage.h"
#include "updaterun/core/RunHost.h"

namespace updaterun {

void IBSQLExecLogNextLine(TRunHost& Host, const std::string& LogText) {
    Host.AddLog(platform::Cp1251ToUtf8(LogText), false);
    Host.ProcessMessages();
}

void IBSQLExecErrorMessage(TRunHost& Host, const std::string& ErrText) {
    const std::string text = platform::Cp1251ToUtf8(ErrText);
    Host.AddLog("IBSQLExecErrorMessage:" + text, false);
    // Overwrites the previous text, so the last error wins; the error step adds it to the message
    // it shows.
    Host.Run().LastError = text;
}

void IBSQLExecBeforeStatementExecute(TRunHost& Host, int /*Index*/) {
    Host.ProcessMessages();
}

void DBCConnectionFIBLogNextLine(TRunHost& Host, const std::string& /*LogText*/) {
    Host.ProcessMessages();
}

void ConnectEngineEvents(TRunHost& Host, engine::TIBSQLExec& Exec,
                         engine::TDBCConnectionFIB& Connection) {
    // The handlers keep this pointer, so Host must outlive their use.
    TRunHost* host = &Host;
    Exec.OnLogNextLine = [host](engine::TEngineComponent*, const std::string& Text) {
        IBSQLExecLogNextLine(*host, Text);
    };
    Exec.OnErrorMessage = [host](engine::TEngineComponent*, const std::string& Text) {
        IBSQLExecErrorMessage(*host, Text);
    };
    Exec.OnBeforeStatementExecute = [host](engine::TEngineComponent*, int Index) {
        IBSQLExecBeforeStatementExecute(*host, Index);
    };
    Connection.OnLogNextLine = [host](engine::TEngineComponent*, const std::string& Text) {
        DBCConnectionFIBLogNextLine(*host, Text);
    };
    // Must follow the assignment of Exec.OnErrorMessage, or the connection would get no handler.
    Connection.OnErrorMessage = Exec.OnErrorMessage;
}

} // namespace updaterun
