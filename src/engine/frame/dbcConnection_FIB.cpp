/*
 * Runs statements over a Firebird database component that the connection only refers to and one
 * transaction that it owns. CreateQuery binds a query to both as they are at that moment, so the
 * database has to be assigned first. A change of a query's text rebuilds its parameters and sends
 * the text to a dataset or a plain query; ExecSQL then copies the values over and runs the plain
 * query. Connecting takes the settings from the component and may attach twice to match the
 * database's character set. Failures to connect or create go to ErrorMessage, while query and
 * transaction calls let exceptions through.
 */
#include "engine/frame/dbcConnection_FIB.h"

#include "support/StringFuncs.h"

#include <algorithm>
#include <exception>

namespace engine {

namespace {

using support::QuotedLiteral;

// A character set name goes into CREATE DATABASE unquoted, so it must be a
// plain name (letters, digits, "_" and "$").
bool IsPlainName(const std::string& name) {
    // CreateDatabase tests for an empty name before calling this and then simply leaves the clause
    // out.
    if (name.empty()) return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '$';
        if (!ok) return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- query

TDBCFIBQuery::TDBCFIBQuery(TDBCCustomConnection* connection) : TDBCQuery(connection) {
    FSQL.OnChange = [this] { SQLChanged(); };
}

void TDBCFIBQuery::Bind(platform::FbDatabase* database, platform::FbTransaction* transaction) {
    FDataSet.SetDatabase(database);
    FDataSet.SetTransaction(transaction);
    FQuery.SetDatabase(database);
    FQuery.SetTransaction(transaction);
}

// ParamCheck is read at the moment of the change, so it must be set before the text. Parameter
// values set earlier are lost with each change.
void TDBCFIBQuery::SQLChanged() {
    FParams.Clear();
    const std::string text = FSQL.Text();
    if (FQuery.ParamCheck()) FParams.Fill(platform::ParseSqlParams(text).Markers);
    // Only one of the two objects holds the text; the other is emptied so that it does not keep
    // the previous statement.
    if (IsSelectStatement(text)) {
        FDataSet.SetSQL(text);
        FQuery.SetSQL("");
    } else {
        FQuery.SetSQL(text);
        FDataSet.SetSQL("");
    }
}

void TDBCFIBQuery::ExecSQL() {
    // For a SELECT, SQLChanged left FQuery empty, so the text is set again here; this lets ExecSQL
    // run a SELECT too, whose rows FetchAll then reads.
    FQuery.SetSQL(FSQL.Text());
    platform::FbParams& target = FQuery.Params();
    // Values are matched by position and the shorter list sets the limit. With FParams left empty
    // because ParamCheck is off, nothing is copied.
    const std::size_t n = std::min(FParams.Count(), target.Count());
    for (std::size_t i = 0; i < n; ++i)
        target[i].Value = FParams[i].Value;
    FQuery.ExecQuery();
}

void TDBCFIBQuery::FetchAll() {
    while (FQuery.Open() && !FQuery.Eof())
        FQuery.Next();
    if (FQuery.Open()) FQuery.Close();
}

TDBCParam* TDBCFIBQuery::ParamByName(const std::string& name) {
    // Covers text that was set while ParamCheck was off: the markers are parsed on the first
    // request. The returned pointer leads into FParams, so do not keep it across a change of the
    // text.
    if (FParams.Count() == 0) FParams.Fill(platform::ParseSqlParams(FSQL.Text()).Markers);
    return &FParams.ByName(name);
}

// ----------------------------------------------------------- connection

// Clears the connection's database pointer when the component goes away.
class TDBCConnectionFIB::DatabaseLink : public platform::FbDatabaseObserver {
public:
    explicit DatabaseLink(TDBCConnectionFIB& owner) : FOwner(owner) {}
    void DatabaseDisconnecting(platform::FbDatabase&) override {}
    // From here on GetConnected answers false and SetConnected(true) reports that no database is
    // assigned, instead of either touching a destroyed component.
    void DatabaseDestroying(platform::FbDatabase&) override { FOwner.FDatabase = nullptr; }

private:
    TDBCConnectionFIB& FOwner;
};

TDBCConnectionFIB::TDBCConnectionFIB()
    : FTransaction(std::make_unique<platform::FbTransaction>()),
      FLink(std::make_unique<DatabaseLink>(*this)) {
    FServerType = stIBServer;
    // The two parameters ask for snapshot isolation and for a lock conflict to fail at once
    // instead of waiting.
    FTransaction->Params.Clear();
    FTransaction->Params.Add("concurrency");
    FTransaction->Params.Add("nowait");
}

TDBCConnectionFIB::~TDBCConnectionFIB() {
    // Open work is rolled back here, whereas SetConnected(false) commits it.
    if (FTransaction->Active()) {
        try {
            FTransaction->Rollback();
        } catch (const std::exception&) {
            // Nothing to report to while being destroyed; the server ends the
            // transaction with the attachment.
        }
    }
    FTransaction.reset();
    if (FDatabase) FDatabase->RemoveObserver(FLink.get());
}

void TDBCConnectionFIB::SetDatabase(platform::FbDatabase* database) {
    // Assigning the same component again must not register the observer twice. Queries created
    // earlier are not rebound to a new database.
    if (database == FDatabase) return;
    FTransaction->SetDefaultDatabase(database);
    if (FDatabase) FDatabase->RemoveObserver(FLink.get());
    FDatabase = database;
    if (FDatabase) FDatabase->AddObserver(FLink.get());
}

bool TDBCConnectionFIB::GetConnected() {
    return FDatabase && FDatabase->Connected();
}

// The component's settings win: values put into these options beforehand, as the executor does for
// CONNECT, are replaced before the attach. Without a component they stay as they are.
void TDBCConnectionFIB::DoBeforeConnect() {
    TDBCCustomConnection::DoBeforeConnect();
    if (!FDatabase) return;
    const platform::FbParamList& params = FDatabase->Params;
    ConnectionOptions().DatabaseName = FDatabase->DatabaseName;
    ConnectionOptions().UserName = params.Value("USER_NAME");
    ConnectionOptions().Password = params.Value("PASSWORD");
    ConnectionOptions().RoleName = params.Value("SQL_ROLE_NAME");
    EngineOptions().SQLDialect = static_cast<TIBSQLDialectType>(FDatabase->SQLDialect);
    EngineOptions().SetDBCharSet(params.Value("LC_CTYPE"));
}

void TDBCConnectionFIB::SetConnected(bool value) {
    if (!value) {
        if (!GetConnected()) return;
        DoBeforeDisconnect();
        // The commit needs the attachment, so it comes before Disconnect. Data statements still
        // open are therefore kept when a script reconnects.
        if (FTransaction->Active()) FTransaction->Commit();
        FDatabase->Disconnect();
        DoAfterDisconnect();
        return;
    }
    if (!FDatabase) {
        ErrorMessage(std::string(ClassName()) + "(" + Name + "): Database not assigned.");
        return;
    }
    if (FDatabase->Connected()) return;
    DoBeforeConnect();
    // A failure ends in ErrorMessage, so callers test GetConnected afterwards to learn the
    // outcome, as ExecConnect does.
    try {
        Connect();
    } catch (const std::exception& e) {
        ErrorMessage(e.what());
    }
}

// Connects, then brings the options to the database's own character set
// and dialect; when they differ the attachment is made once more with the
// database's character set, so the connection always works in it.
void TDBCConnectionFIB::Connect() {
    // At most two rounds. With WIN1251 in the options and a UTF8 database, the first round reads
    // UTF8, stores it and disconnects; the second attaches in UTF8 and is accepted because retried
    // is set, whatever it reads, so the loop must end.
    for (bool retried = false;; retried = true) {
        try {
            FDatabase->Connect();
            FTransaction->SetActive(true);
        } catch (const std::exception& e) {
            ErrorMessage(e.what());
        }
        if (!FDatabase || !FDatabase->Connected()) return;
        // A transaction that did not start has been reported; nothing can
        // be read without it.
        if (!FTransaction->Active()) return;

        const int dialect = FDatabase->DatabaseSQLDialect();
        EngineOptions().DatabaseOptions().DBSQLDialect = dialect;
        const std::string charSet = ReadDatabaseCharSet();
        if (retried ||
            (charSet == EngineOptions().DBCharSet() && dialect == EngineOptions().SQLDialect)) {
            DoAfterConnect();
            return;
        }
        // The character set asked for stays; only the dialect is taken over.
        if (KeepCharSet && !EngineOptions().DBCharSet().empty()) {
            // The attachment already works in the requested character set, so no second attach is
            // made. An empty request does not come here and takes the database's character set
            // below.
            EngineOptions().SQLDialect = static_cast<TIBSQLDialectType>(dialect);
            DoAfterConnect();
            return;
        }
        EngineOptions().SetDBCharSet(charSet);
        EngineOptions().SQLDialect = static_cast<TIBSQLDialectType>(dialect);
        // The transaction is ended while its attachment still exists.
        FTransaction->SetActive(false);
        FDatabase->Disconnect();
        // This changes the component's own parameters, so later connects start with the database's
        // character set.
        FDatabase->Params.SetValue("LC_CTYPE", charSet);
    }
}

// The column name must stay in step with the FieldByName call in ReadDatabaseCharSet.
std::string TDBCConnectionFIB::DatabaseCharSetSQL() const {
    return "SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE";
}

std::string TDBCConnectionFIB::ReadDatabaseCharSet() {
    platform::FbQuery query;
    query.SetDatabase(FDatabase);
    query.SetTransaction(FTransaction.get());
    query.SetSQL(DatabaseCharSetSQL());
    query.ExecQuery();
    std::string charSet;
    // The system column is padded with blanks; untrimmed, it would not equal the name in the
    // options and Connect would attach a second time for nothing. No row gives an empty name.
    if (!query.Eof())
        charSet = support::TrimmedControls(query.FieldByName("RDB$CHARACTER_SET_NAME").AsString());
    query.Close();
    return charSet;
}

std::unique_ptr<TDBCQuery> TDBCConnectionFIB::CreateQuery() {
    auto query = std::make_unique<TDBCFIBQuery>(this);
    query->Bind(FDatabase, FTransaction.get());
    return query;
}

void TDBCConnectionFIB::StartTransaction() {
    FTransaction->StartTransaction();
}

void TDBCConnectionFIB::Commit() {
    FTransaction->Commit();
}

void TDBCConnectionFIB::Rollback() {
    FTransaction->Rollback();
}

bool TDBCConnectionFIB::InTransaction() {
    return FTransaction->Active();
}

bool TDBCConnectionFIB::CreateDatabase() {
    if (!FDatabase) {
        ErrorMessage(std::string(ClassName()) + "(" + Name + "): Database not assigned.");
        return false;
    }
    try {
        const std::string& charSet = EngineOptions().DBCharSet();
        // Checked before the component is touched, so a name such as "UTF8 X" is reported with the
        // attachment and its parameters unchanged.
        if (!charSet.empty() && !IsPlainName(charSet)) {
            throw platform::FbError("Invalid character set name \"" + charSet + "\".");
        }
        if (FDatabase->Connected()) FDatabase->Disconnect();
        const TConnectionOptions& c = ConnectionOptions();
        FDatabase->DatabaseName = c.DatabaseName;
        FDatabase->SQLDialect = EngineOptions().SQLDialect;
        // The clauses of CREATE DATABASE are no attach parameters: the list
        // of the attachment comes back afterwards, with the creator's user
        // and password, so that a later CONNECT or RECONNECT can attach.
        platform::FbParamList attach = FDatabase->Params;
        if (!c.UserName.empty()) attach.SetValue("user_name", c.UserName);
        if (!c.Password.empty()) attach.SetValue("password", c.Password);
        // The destructor puts the list back on success and on a throw alike, including the throw
        // for a bad SET NAMES below. It refers to attach and empties it, so attach must be
        // declared before it.
        struct RestoreParams {
            platform::FbDatabase& Db;
            platform::FbParamList& List;
            ~RestoreParams() { Db.Params = std::move(List); }
        } restore{*FDatabase, attach};
        FDatabase->Params.Clear();
        if (!c.UserName.empty()) FDatabase->Params.Add("USER " + QuotedLiteral(c.UserName));
        if (!c.Password.empty()) FDatabase->Params.Add("PASSWORD " + QuotedLiteral(c.Password));
        // The attachment that creating makes stays open: where a character
        // set was asked for (SET NAMES, the caller's), it works in it.
        const std::string names = KeepCharSet ? attach.Value("lc_ctype") : std::string();
        if (!names.empty()) {
            if (!IsPlainName(names))
                throw platform::FbError("Invalid character set name \"" + names + "\".");
            FDatabase->Params.Add("SET NAMES " + QuotedLiteral(names));
        }
        const std::int32_t pageSize = EngineOptions().DatabaseOptions().PageSize;
        // Zero leaves the page size to the server; 8192 adds "PAGE_SIZE 8192".
        if (pageSize != 0) FDatabase->Params.Add("PAGE_SIZE " + std::to_string(pageSize));
        if (!charSet.empty()) FDatabase->Params.Add("DEFAULT CHARACTER SET " + charSet);
        FDatabase->CreateDatabase();
    } catch (const std::exception& e) {
        ErrorMessage(e.what());
        return false;
    }
    return true;
}

// Takes effect at the next attach, where KeepCharSet stops Connect from going over to the
// database's character set. Without a database the request is dropped and the flag stays as it
// was.
void TDBCConnectionFIB::UseCharSet(const std::string& CharSet) {
    if (!FDatabase) return;
    FDatabase->Params.SetValue("lc_ctype", CharSet);
    KeepCharSet = true;
}

int TDBCConnectionFIB::ODSVersion() {
    return FDatabase ? FDatabase->OdsVersion() : 0;
}

} // namespace engine
