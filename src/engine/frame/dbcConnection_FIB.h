// The engine's connection and query over the Firebird access components.
// The connection runs everything in a transaction of its own (snapshot, no
// wait), adopts the database's default character set and SQL dialect when
// it connects, and routes SELECT texts and all other texts to different
// query objects.
#pragma once

#include "engine/frame/dbcDBEngine.h"
#include "platform/FbDatabase.h"
#include "platform/FbQuery.h"
#include "platform/FbTransaction.h"

#include <memory>
#include <string>

namespace engine {

class TDBCFIBQuery : public TDBCQuery {
public:
    explicit TDBCFIBQuery(TDBCCustomConnection* connection);

    TDBCStrings* GetSQL() override { return &FSQL; }
    void SetParamCheck(bool value) override { FQuery.SetParamCheck(value); }
    TDBCParams* Params() override { return &FParams; }
    // Gives the SQL text to the query object, copies the parameter values
    // to it by position and runs it.
    void ExecSQL() override;
    void FetchAll() override;
    // Parses the SQL text for parameters first when Params is empty.
    // Throws platform::FbError when there is no parameter of that name.
    TDBCParam* ParamByName(const std::string& name) override;

    // Binds both query objects to a database and transaction.
    void Bind(platform::FbDatabase* database, platform::FbTransaction* transaction);

    // The forward-only dataset that receives SELECT texts, and the query
    // object that receives every other text and runs ExecSQL.
    platform::FbQuery& DataSet() { return FDataSet; }
    platform::FbQuery& Query() { return FQuery; }

private:
    void SQLChanged();

    platform::FbQuery FDataSet;
    platform::FbQuery FQuery;
    TDBCStrings FSQL;
    TDBCParams FParams;
};

class TDBCConnectionFIB : public TDBCCustomConnection {
public:
    TDBCConnectionFIB();
    // Rolls back an active transaction first.
    ~TDBCConnectionFIB() override;

    const char* ClassName() const override { return "TDBCConnectionFIB"; }

    // The database component; not owned. Becomes null when the component
    // is destroyed.
    platform::FbDatabase* Database() const { return FDatabase; }
    // Rolls back an active transaction and makes database the transaction's
    // default database.
    void SetDatabase(platform::FbDatabase* database);
    // The connection's own transaction ("concurrency", "nowait").
    platform::FbTransaction& Transaction() { return *FTransaction; }

    // When set, an attachment keeps the character set of the database
    // component's parameters (lc_ctype) instead of taking the database's
    // default one (SET NAMES of a script, a character set asked for).
    bool KeepCharSet = false;

    bool GetConnected() override;
    void SetConnected(bool value) override;
    // Raises OnBeforeConnect, then takes the database component's name,
    // login, role, dialect and character set into the options.
    void DoBeforeConnect() override;

    std::unique_ptr<TDBCQuery> CreateQuery() override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() override;
    bool CreateDatabase() override;
    void UseCharSet(const std::string& CharSet) override;
    int ODSVersion() override;

protected:
    // The statement that reads the database's default character set.
    virtual std::string DatabaseCharSetSQL() const;
    // The trimmed default character set of the database ("" for NULL).
    std::string ReadDatabaseCharSet();

private:
    class DatabaseLink;

    void Connect();

    platform::FbDatabase* FDatabase = nullptr;
    std::unique_ptr<platform::FbTransaction> FTransaction;
    std::unique_ptr<DatabaseLink> FLink;
};

} // namespace engine
