// The database component: what to attach to (a local path attaches through
// the embedded engine, "host:path" through the server), the login and other
// settings as "name=value" entries, the SQL dialect of its statements, and
// the attachment handle it owns.
#pragma once

#include "platform/FbClient.h"
#include "platform/FbParamBlocks.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

class FbDatabase;

// Components that work on a database (transactions, queries) hear of its
// disconnection and its end through this interface.
class FbDatabaseObserver {
public:
    // Before the attachment is closed: roll back, free statements.
    virtual void DatabaseDisconnecting(FbDatabase& database) = 0;
    // The database object is being destroyed; forget it.
    virtual void DatabaseDestroying(FbDatabase& database) = 0;

protected:
    ~FbDatabaseObserver() = default;
};

class FbDatabase {
public:
    FbDatabase() = default;
    // Disconnects (errors ignored) after telling the observers.
    ~FbDatabase();
    FbDatabase(const FbDatabase&) = delete;
    FbDatabase& operator=(const FbDatabase&) = delete;

    std::string DatabaseName;
    // user_name, password, lc_ctype, sql_role_name, ... (see BuildDpb).
    FbParamList Params;
    // Dialect in which this component's statements are prepared.
    int SQLDialect = 3;
    // Client library to load; empty means the system's libfbclient.
    std::string LibraryName;

    // Raised after each successful attach.
    std::function<void(FbDatabase&)> AfterConnect;

    // Attaches; nothing when already connected. Throws FbError.
    void Connect();
    // Rolls back the transactions still active on it, frees its statements
    // and detaches; nothing when not connected. Throws FbError.
    void Disconnect();
    bool Connected() const { return FHandle != 0; }
    void SetConnected(bool value) { value ? Connect() : Disconnect(); }

    // The database's SQL dialect from its information items; 1 when the
    // server reports none. Throws FbError when not connected.
    int DatabaseSQLDialect();
    // The major version of the database's on-disk structure; 0 when it is
    // not connected or the server does not say.
    int OdsVersion();
    // The server's version text as the server gives it ("LI-V3.0.11.33637
    // Firebird 3.0"); empty when it does not say. Throws FbError when not
    // connected.
    std::string ServerVersion();

    // Runs CREATE DATABASE 'name' followed by the entries of Params (SQL
    // clauses such as USER 'x', PAGE_SIZE 8192, DEFAULT CHARACTER SET WIN1251)
    // in SQLDialect. The new database stays attached. Throws FbError.
    void CreateDatabase();

    // The loaded client library; throws FbError when not connected.
    const FbClient& Client() const;
    isc_db_handle* Handle() { return &FHandle; }

    void AddObserver(FbDatabaseObserver* observer);
    void RemoveObserver(FbDatabaseObserver* observer);

private:
    void NotifyDisconnecting();

    const FbClient* FClient = nullptr;
    isc_db_handle FHandle = 0;
    std::vector<FbDatabaseObserver*> FObservers;
};

} // namespace platform
