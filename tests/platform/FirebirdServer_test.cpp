// The Firebird access components against the server on 127.0.0.1
// (scripts/firebird-server start).
#include "platform/FbDatabase.h"
#include "platform/FbQuery.h"
#include "platform/FbTransaction.h"

#include "FirebirdTestEnv.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Checks logins and attachments through the network path of the Firebird client. SetUp creates a
// fresh database for each test, named as host:path, and its creator object is destroyed before the
// test body starts. Each test then connects with its own FbDatabase, taking from the fixture only
// the name, so the login entries it sets are the ones that decide the outcome.
class FbServer : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_FIREBIRD_SERVER();
        name = std::string(fbtest::ServerHost()) + ":" + dir.File("server.fdb");
        FbDatabase creator;
        creator.DatabaseName = name;
        creator.Params.Lines = {"USER 'SYSDBA'", "PASSWORD '" + fbtest::ServerPassword() + "'",
                                "DEFAULT CHARACTER SET WIN1251"};
        creator.CreateDatabase();
    }

    fbtest::TempFolder dir{true};
    std::string name;
};

} // namespace

TEST_F(FbServer, AttachesOverTcp) {
    FbDatabase db;
    db.DatabaseName = name;
    db.Params.Lines = {"user_name=SYSDBA", "password=" + fbtest::ServerPassword(),
                       "lc_ctype=WIN1251"};
    db.Connect();
    EXPECT_EQ(db.DatabaseSQLDialect(), 3);
    FbTransaction tr;
    tr.Params.Lines = {"concurrency", "nowait"};
    tr.SetDefaultDatabase(&db);
    tr.StartTransaction();
    FbQuery q;
    q.SetDatabase(&db);
    q.SetTransaction(&tr);
    // The server describes the current attachment itself. Protocol names such as TCPv4 and TCPv6
    // differ in their ending, so three letters are compared.
    q.SetSQL("select mon$remote_protocol as PROTOCOL, current_user as WHO "
             "from mon$attachments where mon$attachment_id = current_connection");
    q.ExecQuery();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("PROTOCOL").AsString().substr(0, 3), "TCP");
    EXPECT_EQ(q.FieldByName("WHO").AsString(), "SYSDBA");
    tr.Commit();
    db.Disconnect();
}

TEST_F(FbServer, RefusedLoginIsTheServersError) {
    // The prefix makes the first password differ from the real one, whatever that is. Both logins
    // must give the same server message and leave the component disconnected.
    const std::vector<std::string> logins[] = {
        {"user_name=SYSDBA", "password=wrong-" + fbtest::ServerPassword()},
        {}, // no login at all: the server asks for one, nobody is prompted
    };
    for (const auto& login : logins) {
        FbDatabase db;
        db.DatabaseName = name;
        db.Params.Lines = login;
        try {
            db.Connect();
            ADD_FAILURE() << "connected without a valid login";
        } catch (const FbError& e) {
            EXPECT_NE(std::string(e.what()).find("Your user name and password are not defined"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_FALSE(db.Connected());
    }
}
