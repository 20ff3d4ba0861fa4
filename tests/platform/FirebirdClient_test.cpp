// Loading the Firebird client library.
#include "platform/FbClient.h"
#include "platform/FbDatabase.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(FbClient, SystemLibraryReportsItsVersion) {
    const FbClientVersion v = FbClientLibraryVersion("");
    EXPECT_GE(v.Major, 3);
    EXPECT_NE(v.Text.find("Firebird"), std::string::npos) << v.Text;
    // Comparing addresses shows that both calls return the same object, not two equal ones.
    EXPECT_EQ(&FbClient::Load(""), &FbClient::Load("")) << "a library is loaded once";
}

TEST(FbClient, MissingLibraryOrEntryPointIsAClearError) {
    // The second library exists but is not a Firebird client, so it gets past loading and fails at
    // the entry point lookup.
    const struct {
        const char* path;
        const char* text;
    } cases[] = {
        {"/nonexistent/libfbclient.so",
         "Cannot load the Firebird client library \"/nonexistent/libfbclient.so\": "},
        {"libz.so.1",
         "The Firebird client library \"libz.so.1\" has no entry point isc_attach_database."},
    };
    for (const auto& c : cases) {
        try {
            FbClient::Load(c.path);
            // Reached only if Load throws nothing, which would otherwise pass unnoticed.
            ADD_FAILURE() << c.path;
        } catch (const FbError& e) {
            // rfind from position 0 matches only a prefix, so whatever follows the colon in the
            // first message may vary.
            EXPECT_EQ(std::string(e.what()).rfind(c.text, 0), 0u) << e.what();
        }
    }
}

TEST(FbClient, DatabaseWithAMissingLibraryFailsToConnect) {
    FbDatabase db;
    db.LibraryName = "/nonexistent/libfbclient.so";
    db.DatabaseName = "/tmp/none.fdb";
    EXPECT_THROW(db.Connect(), FbError);
    EXPECT_FALSE(db.Connected());
}
