// The Firebird access components against databases of the embedded engine.
#include "platform/FbDatabase.h"
#include "platform/FbQuery.h"
#include "platform/FbTransaction.h"

#include "FirebirdTestEnv.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace {

// Drives the database, transaction and query components against database files opened by the
// embedded engine. The shared path is Create, which makes a database, leaves it connected and ties
// tr and query to it, then Run, which starts a transaction if none is active and executes one
// statement, and Scalar, which reads the first field of the result. Create must therefore come
// before Run or Scalar. Statements gather in one transaction until a test commits, rolls back or
// disconnects. Two tests build their own components instead, because they check a component's
// whole life from creation to disconnection or destruction.
class FbEmbedded : public ::testing::Test {
protected:
    // Runs before the test body, so the folder is set before the body creates or opens a database.
    void SetUp() override { fbtest::UseOwnLockFolder(); }

    // A new database in the test's folder, left connected, with a
    // transaction of its own ready for queries.
    void Create(const std::string& charSet = "WIN1251", int dialect = 3) {
        db.DatabaseName = dir.File("test.fdb");
        db.SQLDialect = dialect;
        // For CreateDatabase the lines are SQL clauses; for Connect they are name=value entries.
        // That is why the list is filled twice here, and why a test that creates again must first
        // put the clause form back.
        db.Params.Lines = {"USER 'SYSDBA'"};
        if (!charSet.empty()) db.Params.Add("DEFAULT CHARACTER SET " + charSet);
        db.CreateDatabase();
        // These entries serve a later Connect on the same object. An empty charSet leaves out the
        // clause above and gives lc_ctype=NONE here.
        db.Params.Lines = {"user_name=SYSDBA", "lc_ctype=" + (charSet.empty() ? "NONE" : charSet)};
        tr.SetDefaultDatabase(&db);
        query.SetDatabase(&db);
        query.SetTransaction(&tr);
    }

    void Run(const std::string& sql) {
        // An active transaction is reused, so a statement sees the uncommitted work of earlier Run
        // calls. After a Commit or Rollback the next Run starts a new one.
        if (!tr.Active()) tr.StartTransaction();
        query.SetSQL(sql);
        query.ExecQuery();
    }

    // The single value of a one-row SELECT.
    FbValue Scalar(const std::string& sql) {
        // The check below is an EXPECT because a failing ASSERT returns without a value, which a
        // function returning FbValue cannot do.
        Run(sql);
        EXPECT_FALSE(query.Eof()) << sql;
        return query.Field(0).Value;
    }

    // Members are destroyed in reverse order, so query, tr and db are gone before the folder that
    // holds their database file.
    fbtest::TempFolder dir;
    FbDatabase db;
    FbTransaction tr;
    FbQuery query;
};

} // namespace

TEST_F(FbEmbedded, DialectComesFromTheDatabase) {
    for (int dialect : {1, 3}) {
        fbtest::TempFolder folder;
        FbDatabase d;
        d.DatabaseName = folder.File("d.fdb");
        d.SQLDialect = dialect;
        d.Params.Lines = {"USER 'SYSDBA'"};
        d.CreateDatabase();
        d.Disconnect();
        // The creation clause has no name=value form and Connect would refuse it, so it is
        // replaced before connecting.
        d.Params.Lines = {"user_name=SYSDBA"};
        int connects = 0;
        // Set after CreateDatabase, so the count covers the two Connect calls alone; the second
        // finds the connection open and leaves it at 1.
        d.AfterConnect = [&](FbDatabase&) { ++connects; };
        d.Connect();
        d.Connect(); // already connected: nothing happens
        EXPECT_TRUE(d.Connected());
        EXPECT_EQ(connects, 1);
        EXPECT_EQ(d.DatabaseSQLDialect(), dialect);
        d.Disconnect();
        EXPECT_FALSE(d.Connected());
    }
}

TEST_F(FbEmbedded, ParameterValuesRoundTrip) {
    Create();
    Run("create table T (K integer, I integer, N numeric(10,2), S varchar(20), C char(4), "
        "D double precision, DT date, TS timestamp, B blob sub_type 0, TB blob sub_type text)");
    // Firebird creates the table for good at commit, so the insert is prepared in a new
    // transaction that can see it.
    tr.Commit();
    tr.StartTransaction();
    query.SetSQL("insert into T values (:K, :I, :N, :S, :C, :D, :DT, :TS, :B, :TB)");
    ASSERT_EQ(query.Params().Count(), 10u);

    // The length is given because the text starts with a zero byte, where a plain C string would
    // end. The five bytes also include a quote and 0xFF, which must pass through unchanged.
    const std::string binary("\0\x01\xff'x", 5);
    struct Row {
        int k;
        FbValue i, n, s, c, d, dt, ts, b, tb;
        // Texts read back.
        const char *i_, *n_, *s_, *c_, *d_, *dt_, *ts_, *tb_;
    };
    // Row 1 mostly gives each column its own type, row 2 gives other types that have to be
    // converted, and row 3 is null but for its key. For example, 12345 with scale 2 reads back as
    // 123.45, the text "-0.5" becomes -0.50 in numeric(10,2), and the integer 1 fills char(4) as
    // "1" and three spaces.
    const Row rows[] = {
        {1, FbValue::Integer(7), FbValue::Integer(12345, 2), FbValue::String("a'b"),
         FbValue::String("xy"), FbValue::Double(2.5), FbValue::String("2024-02-29"),
         FbValue::String("2024-02-29 13:14:15"), FbValue::Blob(binary), FbValue::String("text"),
         "7", "123.45", "a'b", "xy  ", "2.5", "2024-02-29", "2024-02-29 13:14:15", "text"},
        {2, FbValue::String("8"), FbValue::String("-0.5"), FbValue::Integer(99),
         FbValue::Integer(1), FbValue::String("1e3"), FbValue(), FbValue(), FbValue::Blob(""),
         FbValue::Integer(5), "8", "-0.50", "99", "1   ", "1000", "", "", "5"},
        {3, FbValue(), FbValue(), FbValue(), FbValue(), FbValue(), FbValue(), FbValue(), FbValue(),
         FbValue(), "", "", "", "", "", "", "", ""},
    };
    // One statement text serves all the rows. Each pass assigns all ten parameters, so no value of
    // the previous row is left over.
    for (const Row& r : rows) {
        query.ParamByName("K").SetInteger(r.k);
        query.ParamByName("I").Value = r.i;
        query.ParamByName("N").Value = r.n;
        query.ParamByName("S").Value = r.s;
        query.ParamByName("C").Value = r.c;
        query.ParamByName("D").Value = r.d;
        query.ParamByName("DT").Value = r.dt;
        query.ParamByName("TS").Value = r.ts;
        query.ParamByName("B").Value = r.b;
        query.ParamByName("TB").Value = r.tb;
        query.ExecQuery();
    }
    tr.Commit();

    Run("select * from T order by K");
    // The select is ordered by K, and the array lists its rows by rising K, so both can be walked
    // in step.
    for (const Row& r : rows) {
        ASSERT_FALSE(query.Eof());
        EXPECT_EQ(query.FieldByName("k").AsInteger(), r.k);
        EXPECT_EQ(query.FieldByName("I").AsString(), r.i_);
        EXPECT_EQ(query.FieldByName("N").AsString(), r.n_);
        EXPECT_EQ(query.FieldByName("S").AsString(), r.s_);
        EXPECT_EQ(query.FieldByName("C").AsString(), r.c_);
        EXPECT_EQ(query.FieldByName("D").AsString(), r.d_);
        EXPECT_EQ(query.FieldByName("DT").AsString(), r.dt_);
        EXPECT_EQ(query.FieldByName("TS").AsString(), r.ts_);
        EXPECT_EQ(query.FieldByName("TB").AsString(), r.tb_);
        // AsString gives "" for null and for empty alike, so null is compared separately: row 2
        // stores an empty blob that must not come back as null, row 3 a real null.
        EXPECT_EQ(query.FieldByName("B").Value.IsNull(), r.b.IsNull());
        EXPECT_EQ(query.FieldByName("B").Value.Bytes(), r.b.Bytes());
        EXPECT_EQ(query.FieldByName("I").IsNull(), r.i.IsNull());
        query.Next();
    }
    EXPECT_TRUE(query.Eof());
    EXPECT_THROW(query.FieldByName("NOPE"), FbError);
}

TEST_F(FbEmbedded, LargeBlobAndRepeatedParameter) {
    Create();
    Run("create table T (A integer, B blob)");
    tr.Commit();
    // A blob segment has a 16-bit length, so 100000 bytes cannot pass as a single segment. The
    // pattern i * 7 runs through all 256 byte values, zero included, before it repeats.
    std::string big(100000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    tr.StartTransaction();
    query.SetSQL("insert into T (A, B) values (:A, :B)");
    query.ParamByName("A").SetInteger(1);
    query.ParamByName("B").SetBlob(big);
    query.ExecQuery();
    // One parameter used at two places.
    query.SetSQL("select B from T where A = :A and :A > 0");
    // Both :A markers share one entry, so a single assignment fills both places. The name is found
    // without regard to case, as "a" below shows.
    EXPECT_EQ(query.Params().Count(), 1u);
    query.ParamByName("a").SetInteger(1);
    query.ExecQuery();
    ASSERT_FALSE(query.Eof());
    EXPECT_EQ(query.FieldByName("B").Value.Bytes(), big);
}

TEST_F(FbEmbedded, ProcedureOutputAndBodiesWithoutParameterCheck) {
    Create();
    // Must be off before Run sets the text: :X and :V in the body are the procedure's own
    // variables and have to reach the server as written, not as question marks.
    query.SetParamCheck(false);
    Run("create procedure P (X integer) returns (Y integer, Z varchar(10)) as "
        "declare variable V integer; begin V = :X * 2; Y = :V; Z = 'ok'; end");
    tr.Commit();
    EXPECT_EQ(query.Params().Count(), 0u);
    query.SetParamCheck(true);
    // X has no value yet and is sent as null. The call still yields its one output row, with Y
    // null, which AsInteger turns into 0.
    Run("execute procedure P(:X)");
    ASSERT_TRUE(query.Open());
    EXPECT_EQ(query.FieldByName("Y").AsInteger(), 0) << "null parameter gives null * 2";
    query.ParamByName("X").SetInteger(21);
    query.ExecQuery();
    EXPECT_EQ(query.FieldByName("Y").AsInteger(), 42);
    EXPECT_EQ(query.FieldByName("Z").AsString(), "ok");
    query.Next();
    EXPECT_TRUE(query.Eof());
    // Off again, as :V in the block below is a variable. The suspend in the block is what delivers
    // its row.
    query.SetParamCheck(false);
    Run("execute block returns (R integer) as declare variable V integer = 3; "
        "begin R = :V; suspend; end");
    EXPECT_EQ(query.FieldByName("R").AsInteger(), 3);
}

TEST_F(FbEmbedded, CommitRollbackAndDisconnect) {
    Create();
    Run("create table T (A integer)");
    tr.Commit();
    Run("insert into T values (1)");
    tr.Commit();
    Run("insert into T values (2)");
    tr.Rollback();
    // Row 1 was committed and row 2 rolled back, which leaves one. This count also leaves tr
    // active, and the next insert joins that transaction.
    EXPECT_EQ(Scalar("select count(*) from T").AsInt64(), 1);
    Run("insert into T values (3)");
    ASSERT_TRUE(tr.Active());
    db.Disconnect(); // rolls back the active transaction
    EXPECT_FALSE(tr.Active());
    EXPECT_FALSE(query.Prepared());
    db.Connect();
    EXPECT_EQ(Scalar("select count(*) from T").AsInt64(), 1);
    // A transaction destroyed while active rolls back.
    {
        // q is declared after other and so destroyed first; other then goes while its transaction
        // is still active, with row 4 uncommitted.
        FbTransaction other;
        other.SetDefaultDatabase(&db);
        other.StartTransaction();
        FbQuery q;
        q.SetDatabase(&db);
        q.SetTransaction(&other);
        q.SetSQL("insert into T values (4)");
        q.ExecQuery();
    }
    // tr has been active since the last count. Ending it puts the next count in a transaction
    // started after other was destroyed, where a committed row 4 would show.
    tr.Commit();
    EXPECT_EQ(Scalar("select count(*) from T").AsInt64(), 1);
}

TEST_F(FbEmbedded, ErrorsCarryTheServersMessage) {
    Create();
    try {
        Run("select * from NO_SUCH_TABLE");
        FAIL();
    } catch (const FbError& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("Table unknown"), std::string::npos) << m;
        EXPECT_NE(m.find("NO_SUCH_TABLE"), std::string::npos) << m;
        EXPECT_EQ(e.SqlCode, -204);
    }
    // With the parameter check off, the bare ? is not counted as a marker, so the text marks 0
    // while the statement takes 1.
    const struct {
        const char* sql;
        const char* message;
    } refused[] = {
        {"commit", "Transactions are started and ended through the transaction component, not "
                   "with SQL statements."},
        {"select 1 from rdb$database where 1 = ?",
         "The statement takes 1 parameters; its text marks 0."},
        {"  ", "The query has no SQL text."},
    };
    query.SetParamCheck(false);
    for (const auto& r : refused) {
        try {
            Run(r.sql);
            ADD_FAILURE() << r.sql;
        } catch (const FbError& e) {
            EXPECT_STREQ(e.what(), r.message);
        }
    }
    // Run started this transaction; neither the refused "commit" nor the other errors may end it.
    EXPECT_TRUE(tr.Active());
}

TEST_F(FbEmbedded, ComponentsOutliveTheirDatabase) {
    // Held by pointer so that it can be destroyed before t and q, which still refer to it.
    auto database = std::make_unique<FbDatabase>();
    database->DatabaseName = dir.File("gone.fdb");
    database->Params.Lines = {"USER 'SYSDBA'"};
    database->CreateDatabase();
    FbTransaction t;
    t.SetDefaultDatabase(database.get());
    t.StartTransaction();
    FbQuery q;
    q.SetDatabase(database.get());
    q.SetTransaction(&t);
    q.SetSQL("select 1 as ONE from rdb$database");
    q.ExecQuery();
    // Destroying the database clears the pointers held by q and t and ends the transaction, so
    // later calls throw FbError instead of reaching a destroyed object.
    database.reset();
    EXPECT_EQ(q.Database(), nullptr);
    EXPECT_EQ(t.DefaultDatabase(), nullptr);
    EXPECT_FALSE(t.Active());
    EXPECT_THROW(q.ExecQuery(), FbError);
    EXPECT_THROW(t.StartTransaction(), FbError);
}

TEST_F(FbEmbedded, CreatingAnExistingDatabaseFails) {
    Create();
    // The file stays on disk under the same DatabaseName, and that is what the second creation
    // runs into.
    db.Disconnect();
    db.Params.Lines = {"USER 'SYSDBA'"};
    try {
        db.CreateDatabase();
        FAIL();
    } catch (const FbError& e) {
        EXPECT_NE(std::string(e.what()).find("I/O error"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(db.Connected());
}
