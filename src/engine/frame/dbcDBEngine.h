// The engine's connection and query interfaces. The executor talks to a
// database only through a connection and the queries it creates; the
// Firebird forms are in dbcConnection_FIB.
#pragma once

#include "engine/frame/EngineComponent.h"
#include "engine/frame/dbcDBOptions.h"
#include "engine/frame/dbcStrings.h"
#include "platform/FbParams.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

using TDBCParams = platform::FbParams;
using TDBCParam = platform::FbParam;

class TDBCCustomConnection;

// True when text, trimmed and upper-cased, begins with "SELECT".
bool IsSelectStatement(const std::string& text);

// A query created by a connection. The base does nothing (empty, false or
// null results).
class TDBCQuery {
public:
    explicit TDBCQuery(TDBCCustomConnection* connection) : Connection(connection) {}
    virtual ~TDBCQuery() = default;
    TDBCQuery(const TDBCQuery&) = delete;
    TDBCQuery& operator=(const TDBCQuery&) = delete;

    // The connection that created the query; not owned.
    TDBCCustomConnection* Connection;

    virtual TDBCStrings* GetSQL() { return nullptr; }
    virtual void SetParamCheck(bool /*value*/) {}
    virtual TDBCParams* Params() { return nullptr; }
    virtual void ExecSQL() {}
    // After ExecSQL of a statement that returns rows: fetches every row
    // (what the statement calls happens row by row) and closes the result.
    virtual void FetchAll() {}
    virtual TDBCParam* ParamByName(const std::string& /*name*/) { return nullptr; }
};

class TDBCCustomConnection : public TEngineComponent {
public:
    TDBCCustomConnection();
    ~TDBCCustomConnection() override;
    TDBCCustomConnection(const TDBCCustomConnection&) = delete;
    TDBCCustomConnection& operator=(const TDBCCustomConnection&) = delete;

    const char* ClassName() const override { return "TDBCCustomConnection"; }

    std::uint8_t ServerType() const { return FServerType; }
    virtual void SetServerType(std::uint8_t code) { FServerType = code; }

    TConnectionOptions& ConnectionOptions() { return *FConnectionOptions; }
    TIBEngineOptions& EngineOptions() { return *FEngineOptions; }

    TNotifyEvent OnBeforeConnect;
    TNotifyEvent OnAfterConnect;
    TNotifyEvent OnBeforeDisconnect;
    TNotifyEvent OnAfterDisconnect;
    TErrorMessageEvent OnErrorMessage;
    // The connection writes no log lines of its own.
    TLogNextLineEvent OnLogNextLine;

    virtual bool GetConnected() { return false; }
    virtual void SetConnected(bool /*value*/) {}
    bool Connected() { return GetConnected(); }

    virtual void DoBeforeConnect();
    virtual void DoBeforeDisconnect();
    virtual void DoAfterConnect();
    virtual void DoAfterDisconnect();

    // A new query bound to this connection; the caller owns it.
    virtual std::unique_ptr<TDBCQuery> CreateQuery() { return nullptr; }
    virtual void StartTransaction() {}
    virtual void Commit() {}
    virtual void Rollback() {}
    virtual bool InTransaction() { return false; }
    // SET NAMES of a script: the attachment made next works in CharSet (an
    // open one keeps its own). Nothing for a connection without character sets.
    virtual void UseCharSet(const std::string& /*CharSet*/) {}
    // The major version of the open database's on-disk structure; 0 when it
    // is not known or nothing is open.
    virtual int ODSVersion() { return 0; }
    virtual bool CreateDatabase();

    // Hands Text to OnErrorMessage, or shows it through the engine's
    // message box without a handler.
    virtual void ErrorMessage(const std::string& text);

protected:
    std::uint8_t FServerType = 0;

private:
    std::unique_ptr<TConnectionOptions> FConnectionOptions;
    std::unique_ptr<TIBEngineOptions> FEngineOptions;
};

} // namespace engine
