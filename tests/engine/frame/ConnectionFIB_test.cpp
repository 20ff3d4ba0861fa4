// The engine's Firebird connection and query against real databases
// (embedded engine; the server on 127.0.0.1 for the loopback cases).
#include "engine/frame/EngineHooks.h"
#include "engine/frame/dbcConnection_FIB.h"

#include "FbQueries.h"
#include "FirebirdTestEnv.h"

#include <gtest/gtest.h>

#include <memory>

using namespace engine;
using platform::FbDatabase;

namespace {

// A connection that records its events and error messages.
struct Recorder {
    // The handlers capture this and the connection by reference, so a Recorder must stay in place
    // as long as the connection can fire events.
    explicit Recorder(TDBCCustomConnection& c) {
        c.OnAfterConnect = [this](TEngineComponent*) { ++afterConnect; };
        c.OnBeforeConnect = [this](TEngineComponent*) { ++beforeConnect; };
        c.OnErrorMessage = [this, &c](TEngineComponent* sender, const std::string& text) {
            // The error event must name the connection itself as sender, not an inner component.
            EXPECT_EQ(sender, &c);
            errors.push_back(text);
        };
    }
    int afterConnect = 0;
    int beforeConnect = 0;
    std::vector<std::string> errors;
};

// Gives each test a temporary folder and helpers that create a database, run a statement and count
// rows. Each test sets up its own FbDatabase and connection, since their order of creation and
// destruction is often what is tested.
class ConnectionFIB : public ::testing::Test {
protected:
    void SetUp() override { fbtest::UseOwnLockFolder(); }

    // Creates a database (charSet "" = none given, which the server stores
    // as NONE) and returns its path.
    std::string CreateDb(const std::string& file, const std::string& charSet) {
        FbDatabase d;
        d.DatabaseName = dir.File(file);
        // For CreateDatabase the list holds clauses of the CREATE statement, so the user is
        // written as USER 'SYSDBA'. To attach, the tests use entries such as user_name=SYSDBA
        // instead.
        d.Params.Lines = {"USER 'SYSDBA'"};
        if (!charSet.empty()) d.Params.Add("DEFAULT CHARACTER SET " + charSet);
        d.CreateDatabase();
        return d.DatabaseName;
    }

    // Number of rows of table T seen by a fresh attachment.
    long long CountRows(const std::string& path) {
        // A separate attachment sees only committed rows, so the count tells whether a transaction
        // was committed or rolled back. It needs table T to exist and be committed.
        return std::stoll(
            fbtest::SelectColumn(path, {"user_name=SYSDBA"}, "select count(*) from T").at(0));
    }

    // Replaces the query's whole text and runs it in the connection's current transaction. It does
    // not commit; the caller has to.
    void Exec(TDBCQuery& query, const std::string& sql) {
        query.GetSQL()->Clear();
        query.GetSQL()->Add(sql);
        query.ExecSQL();
    }

    fbtest::TempFolder dir;
};

// Reads a NULL character set, as databases of older on-disk versions report
// it (a current server always stores a name).
class NullCharSetConnection : public TDBCConnectionFIB {
protected:
    // The column keeps its usual name and RDB$DATABASE has one row, so only the NULL value differs
    // from a normal answer.
    std::string DatabaseCharSetSQL() const override {
        return "SELECT CAST(NULL AS CHAR(31)) AS RDB$CHARACTER_SET_NAME FROM RDB$DATABASE";
    }
};

} // namespace

TEST_F(ConnectionFIB, AdoptsTheDatabasesCharacterSetAndDialect) {
    // The connection attaches, reads the database's character set and dialect, and attaches a
    // second time if the component's settings differ. The first row differs in character set, the
    // third in dialect (1 against 3), and the fourth has no lc_ctype. The second differs only in
    // letter case, which counts as equal: one attachment, and the entry keeps its spelling.
    const struct {
        const char* dbCharSet;  // of the database
        const char* lcCtype;    // in the component's parameters; null = no entry
        int dialect;            // of the component
        int connects;           // attachments made
        const char* adopted;    // EngineOptions.DBCharSet afterwards
        const char* paramAfter; // lc_ctype in the component's parameters afterwards
    } cases[] = {
        {"", "WIN1251", 3, 2, "NONE", "NONE"},
        {"WIN1251", "win1251", 3, 1, "WIN1251", "win1251"},
        {"WIN1251", "WIN1251", 1, 2, "WIN1251", "WIN1251"},
        {"WIN1251", nullptr, 3, 2, "WIN1251", "WIN1251"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        FbDatabase db;
        db.DatabaseName = CreateDb("cs" + std::to_string(n++) + ".fdb", c.dbCharSet);
        db.SQLDialect = c.dialect;
        db.Params.Lines = {"user_name=SYSDBA"};
        if (c.lcCtype) db.Params.Add(std::string("lc_ctype=") + c.lcCtype);
        int connects = 0;
        // Counts on the database component, where a second attachment shows. The connection's own
        // events must still fire once per connect, as rec checks.
        db.AfterConnect = [&](FbDatabase&) { ++connects; };

        TDBCConnectionFIB conn;
        conn.SetDatabase(&db);
        Recorder rec(conn);
        // These values must be overwritten: on connecting, the options are taken from the database
        // component, not the other way round.
        conn.ConnectionOptions().DatabaseName = "replaced";
        conn.ConnectionOptions().UserName = "replaced";
        conn.SetConnected(true);

        EXPECT_TRUE(conn.GetConnected());
        EXPECT_TRUE(conn.InTransaction());
        EXPECT_EQ(connects, c.connects);
        EXPECT_EQ(rec.beforeConnect, 1);
        EXPECT_EQ(rec.afterConnect, 1);
        EXPECT_TRUE(rec.errors.empty());
        EXPECT_EQ(conn.EngineOptions().DBCharSet(), c.adopted);
        EXPECT_EQ(conn.EngineOptions().SQLDialect, 3);
        EXPECT_EQ(conn.EngineOptions().DatabaseOptions().DBSQLDialect, 3);
        // The entry was added as lc_ctype, so this lookup also shows that names are matched
        // without regard to case.
        EXPECT_EQ(db.Params.Value("LC_CTYPE"), c.paramAfter);
        EXPECT_EQ(conn.ConnectionOptions().DatabaseName, db.DatabaseName);
        EXPECT_EQ(conn.ConnectionOptions().UserName, "SYSDBA");

        conn.SetConnected(true); // already connected: nothing happens
        EXPECT_EQ(connects, c.connects);
        EXPECT_EQ(rec.afterConnect, 1);
    }
}

TEST_F(ConnectionFIB, NullCharacterSetCountsAsEmpty) {
    FbDatabase db;
    db.DatabaseName = CreateDb("null.fdb", "WIN1251");
    // Without USER_NAME the embedded engine attaches as the system user.
    db.Params.Lines = {};
    int connects = 0;
    db.AfterConnect = [&](FbDatabase&) { ++connects; };
    NullCharSetConnection conn;
    conn.SetDatabase(&db);
    Recorder rec(conn);
    conn.SetConnected(true);
    EXPECT_TRUE(conn.GetConnected());
    // There is no lc_ctype entry and the NULL reads as an empty name. The two agree, so no second
    // attachment is made.
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(rec.afterConnect, 1);
    EXPECT_EQ(conn.EngineOptions().DBCharSet(), "");
    EXPECT_EQ(conn.ConnectionOptions().UserName, "");
}

TEST_F(ConnectionFIB, DisconnectCommitsDestructionRollsBack) {
    FbDatabase db;
    db.DatabaseName = CreateDb("tx.fdb", "WIN1251");
    db.Params.Lines = {"user_name=SYSDBA", "lc_ctype=WIN1251"};
    {
        TDBCConnectionFIB conn;
        conn.SetDatabase(&db);
        conn.SetConnected(true);
        auto q = conn.CreateQuery();
        Exec(*q, "create table T (A integer)");
        // Firebird lets a new table be filled only after its CREATE is committed. Commit also ends
        // the transaction that connecting had opened, so a new one has to be started for the
        // insert.
        conn.Commit();
        conn.StartTransaction();
        Exec(*q, "insert into T values (1)");
        int before = 0, after = 0;
        conn.OnBeforeDisconnect = [&](TEngineComponent*) { ++before; };
        conn.OnAfterDisconnect = [&](TEngineComponent*) { ++after; };
        // The insert is still uncommitted here. Disconnecting commits it, which the count of 1
        // after this block confirms.
        conn.SetConnected(false);
        EXPECT_FALSE(conn.GetConnected());
        EXPECT_FALSE(conn.InTransaction());
        EXPECT_EQ(before, 1);
        EXPECT_EQ(after, 1);
        conn.SetConnected(false); // not connected: nothing happens
        EXPECT_EQ(after, 1);
    }
    EXPECT_EQ(CountRows(db.DatabaseName), 1);
    {
        TDBCConnectionFIB conn;
        conn.SetDatabase(&db);
        conn.SetConnected(true);
        auto q = conn.CreateQuery();
        // Runs in the transaction opened by the connect. The block then ends without a commit or a
        // disconnect, so the destructor decides what happens to the row.
        Exec(*q, "insert into T values (2)");
        ASSERT_TRUE(conn.InTransaction());
    }
    // The database component is still attached; the insert is gone.
    EXPECT_TRUE(db.Connected());
    db.Disconnect();
    // Still 1: row 1 from the first block is there and row 2 was rolled back.
    EXPECT_EQ(CountRows(db.DatabaseName), 1);
}

TEST_F(ConnectionFIB, ConnectFailureIsReportedNotThrown) {
    FbDatabase db;
    db.DatabaseName = dir.File("missing.fdb");
    db.Params.Lines = {"user_name=SYSDBA"};
    TDBCConnectionFIB conn;
    conn.SetDatabase(&db);
    Recorder rec(conn);
    // A failed attach does not throw out of SetConnected. The connection stays closed, the
    // after-connect event does not fire, and the engine's text goes to the error handler.
    conn.SetConnected(true);
    EXPECT_FALSE(conn.GetConnected());
    EXPECT_EQ(rec.afterConnect, 0);
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_NE(rec.errors[0].find("I/O error"), std::string::npos) << rec.errors[0];
    EXPECT_NE(rec.errors[0].find("missing.fdb"), std::string::npos) << rec.errors[0];

    // Without a handler the text goes to the host's message box.
    std::vector<std::string> shown;
    // The hook refers to the local list shown, so it is cleared right after the one call that
    // needs it.
    EngineHooks().MessageBox = [&](const std::string& text) { shown.push_back(text); };
    conn.OnErrorMessage = nullptr;
    conn.SetConnected(true);
    EngineHooks().MessageBox = nullptr;
    ASSERT_EQ(shown.size(), 1u);
    // The message box gets the same text as the handler did.
    EXPECT_EQ(shown[0], rec.errors[0]);
}

TEST_F(ConnectionFIB, WithoutADatabaseComponent) {
    TDBCConnectionFIB conn;
    conn.Name = "Conn";
    Recorder rec(conn);
    // Both calls report the same error and return normally. The message carries the class and the
    // component's Name, so a host with several connections can tell them apart.
    conn.SetConnected(true);
    EXPECT_FALSE(conn.CreateDatabase());
    EXPECT_FALSE(conn.GetConnected());
    EXPECT_EQ(rec.errors,
              (std::vector<std::string>{"TDBCConnectionFIB(Conn): Database not assigned.",
                                        "TDBCConnectionFIB(Conn): Database not assigned."}));
    EXPECT_EQ(conn.ServerType(), stIBServer);

    // The base class has no database behind it: CreateDatabase reports an error and returns false,
    // and CreateQuery returns null, so callers that may hold a plain base connection must check
    // the pointer.
    TDBCCustomConnection base;
    Recorder baseRec(base);
    EXPECT_FALSE(base.CreateDatabase());
    EXPECT_EQ(baseRec.errors, (std::vector<std::string>{
                                  "CREATE DATABASE not implemented (TDBCCustomConnection)."}));
    EXPECT_EQ(base.ServerType(), 0);
    EXPECT_EQ(base.CreateQuery(), nullptr);
}

TEST_F(ConnectionFIB, DatabaseComponentChangesAndEnds) {
    // Held by pointer so that the test can destroy the database component while the connection and
    // its query still exist.
    auto db = std::make_unique<FbDatabase>();
    db->DatabaseName = CreateDb("a.fdb", "WIN1251");
    db->Params.Lines = {"user_name=SYSDBA", "lc_ctype=WIN1251"};
    TDBCConnectionFIB conn;
    conn.SetDatabase(db.get());
    conn.SetConnected(true);
    auto q = conn.CreateQuery();
    Exec(*q, "create table T (A integer)");
    conn.Commit();
    conn.StartTransaction();
    Exec(*q, "insert into T values (1)");

    FbDatabase other;
    // The transaction is rebound together with the connection, so its default database must follow
    // to the new component.
    conn.SetDatabase(&other); // rolls back
    EXPECT_FALSE(conn.InTransaction());
    EXPECT_EQ(conn.Transaction().DefaultDatabase(), &other);
    conn.SetDatabase(db.get());
    // Destroying the component must clear the pointer in both the connection and its transaction,
    // or they would refer to a deleted object.
    db.reset();
    EXPECT_EQ(conn.Database(), nullptr);
    EXPECT_EQ(conn.Transaction().DefaultDatabase(), nullptr);
    // The query outlives the database component. Using it then raises an error instead of reaching
    // for the old attachment.
    EXPECT_THROW(Exec(*q, "select 1 from rdb$database"), platform::FbError);
}

TEST_F(ConnectionFIB, RoutesSelectTextsToTheDataSet) {
    // The choice looks only at the first six letters, after leading white space and without regard
    // to case. So "selected" counts as a SELECT, while a WITH query and EXECUTE BLOCK do not,
    // although both can return rows.
    const struct {
        const char* sql;
        bool toDataSet;
    } cases[] = {
        {"SELECT * FROM T", true},
        {"  \r\n\tselect a from T where a = :A", true},
        {"with X as (select 1 as A from rdb$database) select A from X", false},
        {"EXECUTE BLOCK AS BEGIN END", false},
        {"insert into T values (:A)", false},
        {"selected", true},
    };
    TDBCConnectionFIB conn;
    auto query = conn.CreateQuery();
    // CreateQuery returns the base type. The cast relies on this connection class making
    // TDBCFIBQuery objects.
    auto& q = static_cast<TDBCFIBQuery&>(*query);
    for (const auto& c : cases) {
        q.GetSQL()->Clear();
        q.GetSQL()->Add(c.sql);
        // The text must be in exactly one of the two places, so the other is checked to be empty;
        // otherwise a text from an earlier case could linger there.
        EXPECT_EQ(q.DataSet().SQL(), c.toDataSet ? c.sql : "") << c.sql;
        EXPECT_EQ(q.Query().SQL(), c.toDataSet ? "" : c.sql) << c.sql;
    }
    EXPECT_TRUE(IsSelectStatement(" select"));
    EXPECT_FALSE(IsSelectStatement("SELEC"));
}

TEST_F(ConnectionFIB, ParametersFollowTheParameterCheck) {
    TDBCConnectionFIB conn;
    auto q = conn.CreateQuery();
    q->GetSQL()->Add("update T set A = :A");
    q->GetSQL()->Add("where B = :B and C = ':NOT'");
    // A and B are found across the two lines. The :NOT inside the string literal is not a
    // parameter.
    ASSERT_EQ(q->Params()->Count(), 2u);
    EXPECT_EQ((*q->Params())[1].Name(), "B");

    q->SetParamCheck(false);
    // With the check off the new text is not parsed, and the two parameters of the old text are
    // gone as well.
    q->GetSQL()->Clear();
    q->GetSQL()->Add("update T set A = :A where B = :B");
    EXPECT_EQ(q->Params()->Count(), 0u);
    // Looking a parameter up parses the text first.
    ASSERT_NE(q->ParamByName("b"), nullptr);
    // Names are matched without regard to case: b and B give the same parameter.
    EXPECT_EQ(q->ParamByName("B")->Name(), "B");
    EXPECT_EQ(q->Params()->Count(), 2u);
    // An unknown name raises an error here rather than returning null.
    EXPECT_THROW(q->ParamByName("C"), platform::FbError);
}

TEST_F(ConnectionFIB, ExecSQLPassesValuesByPosition) {
    FbDatabase db;
    db.DatabaseName = CreateDb("p.fdb", "WIN1251");
    db.Params.Lines = {"user_name=SYSDBA", "lc_ctype=WIN1251"};
    TDBCConnectionFIB conn;
    conn.SetDatabase(&db);
    conn.SetConnected(true);
    auto q = conn.CreateQuery();
    // The check is off only for the DDL text. It must be on again before the INSERT, whose
    // parameters are set by name.
    q->SetParamCheck(false);
    Exec(*q, "create table T (A integer, B varchar(10), C blob)");
    q->SetParamCheck(true);
    conn.Commit();
    conn.StartTransaction();
    q->GetSQL()->Clear();
    q->GetSQL()->Add("insert into T (A, B, C)");
    q->GetSQL()->Add("values (:A, :B, :C)");
    q->ParamByName("A")->SetInteger(5);
    q->ParamByName("B")->SetString("five");
    // The length is given because the value starts with a zero byte, which would otherwise end the
    // string at once.
    q->ParamByName("C")->SetBlob(std::string("\0\1\2", 3));
    q->ExecSQL();
    q->GetSQL()->Clear();
    q->GetSQL()->Add("insert into T (A) values (:A)");
    q->ExecSQL(); // a parameter nobody set is NULL
    // Two rows with a sum of 5 show that the second insert stored NULL; the 5 given to A for the
    // earlier text was not carried over.
    Exec(*q, "select count(*) as N, sum(A) as S, max(B) as B from T");
    // A SELECT text is kept in the data set, but ExecSQL runs it through the plain query, so the
    // first row is read from Query().
    auto& fq = static_cast<TDBCFIBQuery&>(*q).Query();
    EXPECT_EQ(fq.FieldByName("N").AsInteger(), 2);
    EXPECT_EQ(fq.FieldByName("S").AsInteger(), 5);
    EXPECT_EQ(fq.FieldByName("B").AsString(), "five");
    Exec(*q, "select C from T where A = 5");
    // All three bytes come back, the leading zero included.
    EXPECT_EQ(fq.FieldByName("C").Value.Bytes(), std::string("\0\1\2", 3));
}

TEST_F(ConnectionFIB, Cp1251BytesThroughAWin1251Connection) {
    FbDatabase db;
    db.DatabaseName = CreateDb("cyr.fdb", "WIN1251");
    db.Params.Lines = {"user_name=SYSDBA", "lc_ctype=WIN1251"};
    TDBCConnectionFIB conn;
    conn.SetDatabase(&db);
    conn.SetConnected(true);
    ASSERT_EQ(conn.EngineOptions().DBCharSet(), "WIN1251");
    auto q = conn.CreateQuery();
    auto& fq = static_cast<TDBCFIBQuery&>(*q).Query();
    Exec(*q, "create table T (K integer, S varchar(64), M blob sub_type text)");
    conn.Commit();
    conn.StartTransaction();

    // "Актуализиране" and every upper-half byte that code page 1251 defines.
    const std::string word = "\xC0\xEA\xF2\xF3\xE0\xEB\xE8\xE7\xE8\xF0\xE0\xED\xE5";
    // Code page 1251 has its capital letters at 0xC0 to 0xDF and the small ones at 0xE0 to 0xFF,
    // 64 in all, which just fills S. The counter is an int because an unsigned char would wrap
    // from 0xFF to 0 and the loop would not end.
    std::string all;
    for (int b = 0xC0; b <= 0xFF; ++b)
        all += static_cast<char>(b);
    q->GetSQL()->Clear();
    q->GetSQL()->Add("insert into T values (:K, :S, :M)");
    q->ParamByName("K")->SetInteger(1);
    q->ParamByName("S")->SetString(all);
    q->ParamByName("M")->SetString(word);
    q->ExecSQL();
    // The same word as a literal in the SQL text.
    Exec(*q, "insert into T values (2, '" + word + "', null)");

    // The length of 64 shows one byte stored per letter. In U, the second half of the text (the
    // small letters) must equal the first half of the original (the capitals).
    Exec(*q, "select S, M, octet_length(S) as L, upper(S) as U from T where K = 1");
    EXPECT_EQ(fq.FieldByName("S").AsString(), all);
    EXPECT_EQ(fq.FieldByName("M").AsString(), word);
    EXPECT_EQ(fq.FieldByName("L").AsInteger(), 64);
    // The server knows the text as Cyrillic: upper case of а..я is А..Я.
    EXPECT_EQ(fq.FieldByName("U").AsString().substr(32), all.substr(0, 32));
    Exec(*q, "select S from T where K = 2");
    EXPECT_EQ(fq.FieldByName("S").AsString(), word);
}

TEST_F(ConnectionFIB, CreateDatabaseWithItsParameterEntries) {
    TDBCConnectionFIB conn;
    FbDatabase db;
    conn.SetDatabase(&db);
    Recorder rec(conn);
    // Here the options are the source: CreateDatabase copies them into the component, which starts
    // empty. On an ordinary connect the copy goes the other way.
    conn.ConnectionOptions().DatabaseName = dir.File("new.fdb");
    conn.ConnectionOptions().UserName = "SYSDBA";
    // The apostrophe has to be escaped in the CREATE statement, but the parameter list afterwards
    // must hold the password as typed.
    conn.ConnectionOptions().Password = "it's";
    conn.EngineOptions().DatabaseOptions().PageSize = 8192;
    conn.EngineOptions().SetDBCharSet("win1251");
    conn.EngineOptions().SQLDialect = 3;
    ASSERT_TRUE(conn.CreateDatabase()) << (rec.errors.empty() ? "" : rec.errors[0]);
    // The CREATE clauses (page size and character set checked below) are no
    // attach parameters: afterwards the list is one a later attach accepts.
    EXPECT_EQ(db.Params.Lines, (std::vector<std::string>{"user_name=SYSDBA", "password=it's"}));
    EXPECT_EQ(db.DatabaseName, dir.File("new.fdb"));
    ASSERT_TRUE(db.Connected());

    // The new database is still attached after CreateDatabase, so work can start without a
    // connect.
    conn.StartTransaction();
    auto q = conn.CreateQuery();
    Exec(*q, "select mon$page_size as P, (select rdb$character_set_name from rdb$database) as C "
             "from mon$database");
    auto& fq = static_cast<TDBCFIBQuery&>(*q).Query();
    EXPECT_EQ(fq.FieldByName("P").AsInteger(), 8192);
    // CHAR columns are padded with blanks, so only the seven letters are compared. The name was
    // given in lower case and is stored in upper case.
    EXPECT_EQ(fq.FieldByName("C").AsString().substr(0, 7), "WIN1251");
    conn.Commit();

    // Creating it again is refused by the engine; the error is reported.
    conn.ConnectionOptions().Password.clear();
    // The file already exists, so the engine refuses. The list must still hold the old password
    // although the options no longer do: a failed CREATE puts the previous entries back.
    EXPECT_FALSE(conn.CreateDatabase());
    EXPECT_EQ(db.Params.Lines, (std::vector<std::string>{"user_name=SYSDBA", "password=it's"}));
    conn.SetConnected(false);
    conn.SetConnected(true);
    EXPECT_TRUE(db.Connected()) << "attached again with the list left by CREATE";
    // Only the refused CREATE has been reported; disconnecting and connecting again added no
    // error.
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_NE(rec.errors[0].find("I/O error"), std::string::npos) << rec.errors[0];

    // The character set name is written into the statement as it is, so
    // anything but a plain name is refused before the engine sees it.
    const std::vector<std::string> before = db.Params.Lines;
    // The new file name makes a half-applied change visible: if the options were copied before the
    // name check, the component would show other.fdb.
    conn.ConnectionOptions().DatabaseName = dir.File("other.fdb");
    conn.EngineOptions().SetDBCharSet("WIN1251 COLLATE PXW_CYRL");
    EXPECT_FALSE(conn.CreateDatabase());
    ASSERT_EQ(rec.errors.size(), 2u);
    EXPECT_EQ(rec.errors[1], "Invalid character set name \"WIN1251 COLLATE PXW_CYRL\".");
    EXPECT_EQ(db.DatabaseName, dir.File("new.fdb")) << "the component is left as it was";
    EXPECT_EQ(db.Params.Lines, before);
}

TEST_F(ConnectionFIB, LoopbackServer) {
    REQUIRE_FIREBIRD_SERVER();
    fbtest::TempFolder serverDir(true);
    FbDatabase db;
    {
        TDBCConnectionFIB creator;
        creator.SetDatabase(&db);
        // The host prefix sends the attachment through the server, so the password is really
        // checked.
        creator.ConnectionOptions().DatabaseName = "127.0.0.1:" + serverDir.File("s.fdb");
        creator.ConnectionOptions().UserName = "SYSDBA";
        creator.ConnectionOptions().Password = fbtest::ServerPassword();
        creator.EngineOptions().SetDBCharSet("WIN1251");
        ASSERT_TRUE(creator.CreateDatabase());
    }
    // The creator is gone but the database component is still attached. It must be detached before
    // the loop connects with new parameters.
    db.Disconnect();
    for (bool right : {true, false}) {
        // The second pass puts "not-" before the password to make it wrong. Writing that prefix as
        // a std::string gives both branches one type, so + joins strings rather than pointers.
        db.Params.Lines = {"user_name=SYSDBA", "lc_ctype=WIN1251",
                           "password=" + (right ? "" : std::string("not-")) +
                               fbtest::ServerPassword()};
        TDBCConnectionFIB conn;
        conn.SetDatabase(&db);
        Recorder rec(conn);
        conn.SetConnected(true);
        EXPECT_EQ(conn.GetConnected(), right);
        EXPECT_EQ(rec.afterConnect, right ? 1 : 0);
        if (right) {
            EXPECT_TRUE(rec.errors.empty());
            // The password was set only in the component's list, so it reached the options through
            // the connect.
            EXPECT_EQ(conn.ConnectionOptions().Password, fbtest::ServerPassword());
            conn.SetConnected(false);
        } else {
            // A refused login is reported like a missing file: one error for the handler, no
            // exception and no after-connect event.
            ASSERT_EQ(rec.errors.size(), 1u);
            EXPECT_NE(rec.errors[0].find("Your user name and password are not defined"),
                      std::string::npos)
                << rec.errors[0];
        }
    }
}
