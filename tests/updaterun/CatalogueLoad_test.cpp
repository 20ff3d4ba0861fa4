// Step::LoadList and the notifications: the update list from the update server, a
// local UPDATE.XML or an update file, and what happens when it cannot be had.
#include "CatalogueFixture.h"
#include "ListServer.h"
#include "SevenZipTestKit.h"
#include "SilentServer.h"
#include "updaterun/core/ListSource.h"

using updaterun::Failure;
using updaterun::Step;

namespace {

// Runs the list loading step, mostly with the reading step after it, against a local HTTP server
// and checks the step and failure posted, the numbered log markers and the update rows. A test
// prepares the source of the list (the server, a file in the application folder or an update
// file), then calls LoadAndRead, or LoadUpdateList alone when loading itself should fail. The host
// keeps its posts between runs, so a test that runs the steps again clears host.posted first. The
// server notifications are sent and checked on their own.
class CatalogueLoadTest : public CatalogueTest {
public:
    void SetUp() override {
        // The base fixture goes first: it gives the run its registry store, cipher key, package
        // password and archive program, which the steps under test use.
        CatalogueTest::SetUp();
        updaterun::TRunState& run = host.Run();
        run.Settings.ServerAddress = server.Base();
        // The space, "&" and "=" are there for the escaping: put into the query as they stand,
        // they would cut the id at "INST 7" and add a parameter named x.
        run.InstallationId = "INST 7&x=1";
        run.OwnVersion = "0.1.0.0";
        // Built from the address, id and version set just above, so it has to follow them.
        run.ListURL = server.Base() + "scripts/updatexmldata.php" +
                      updaterun::ListQuery(run.InstallationId, run.OwnVersion);
        // Gives the offered versions a module to apply to; with no installed row the reading would
        // end in NoUpdatesNeeded.
        AddInstalled(1, "1.0.0.0");
    }

    // Counts requests for the list path alone, so a test can show that a list came from somewhere
    // other than the server.
    size_t ListRequests() {
        size_t count = 0;
        for (const auto& r : server.Requests())
            count += r.path == "/scripts/updatexmldata.php";
        return count;
    }

    // Constructed with the test object, so its address is ready when SetUp asks for it.
    ListServer server;
};

TEST_F(CatalogueLoadTest, ServerListIsAskedWithTheEscapedQueryAndRead) {
    server.list = List(Product(1, "2.0.0.0"));
    EXPECT_EQ(LoadAndRead(), std::make_pair(Step::Start, Failure::None));
    EXPECT_EQ(OfferedVersions(), std::vector<std::string>{"2.0.0.0"});
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].params.find("serverclsid")->second, "INST 7&x=1");
    EXPECT_EQ(requests[0].params.find("renovalver")->second, "0.1.0.0");
    // Cutting each line to four characters drops the changing text after a colon: a line starting
    // with "605:" becomes just that, while a bare "608" stays whole. The comparison then fixes
    // both the set of markers and their order.
    std::vector<std::string> markers;
    for (const std::string& line : host.Run().LogLines)
        if (line.size() >= 3 && line[0] == '6') markers.push_back(line.substr(0, 4));
    EXPECT_EQ(markers, (std::vector<std::string>{"600", "605:", "608", "609", "610", "611", "612",
                                                 "613", "614", "617", "618:"}));
    // Marker 618 ends with the stage the step stopped at: 0 for success here, 5 when no list can
    // be found.
    EXPECT_TRUE(host.Logged("618:0"));
}

TEST_F(CatalogueLoadTest, LocalListWinsAndTheServerIsNotAsked) {
    // A higher version than the local one, so a list taken from the server would show in the
    // offered versions.
    server.list = List(Product(1, "9.0.0.0"));
    for (const char* name : {"UPDATE.XML", "update.xml"}) {
        SCOPED_TRACE(name);
        // A new folder for each spelling; otherwise the second pass could find the file written by
        // the first.
        TempDir app;
        host.Run().AppDir = app.path().string() + "/";
        // The server stays reachable by its address, so zero requests at the end prove a
        // preference and not a missing address.
        host.Run().ListURL = server.Base() + "scripts/updatexmldata.php";
        host.posted.clear();
        WriteText(app / name, List(Product(1, "1.5.0.0")));
        EXPECT_EQ(LoadAndRead(), std::make_pair(Step::Start, Failure::None));
        EXPECT_EQ(OfferedVersions(), std::vector<std::string>{"1.5.0.0"});
        EXPECT_TRUE(host.Logged("605:"));
        EXPECT_TRUE(host.Logged("607"));
    }
    EXPECT_EQ(ListRequests(), 0u);
}

TEST_F(CatalogueLoadTest, NoListAnywhereFailsWith605) {
    // With no update file set and no list in the application folder, the address is the last
    // source; clearing it leaves none.
    host.Run().ListURL.clear();
    updaterun::LoadUpdateList(host, catalogue);
    EXPECT_EQ(host.OnlyPost(), std::make_pair(Step::Error, Failure::ListAddressMissing));
    EXPECT_TRUE(host.Logged("606"));
    EXPECT_TRUE(host.Logged("618:5"));
}

// A list the server cannot give leaves the list empty: Step::ReadList refuses it
// with 102 and says why; a local list that cannot be read fails Step::LoadList.
TEST_F(CatalogueLoadTest, UnusableListsAreRefusedWithTheirReason) {
    // 50u << 20 is 52,428,800 blanks inside a well-formed element, so only the size can be the
    // reason for refusing it.
    const std::string huge = "<updates>" + std::string(50u << 20, ' ') + "</updates>";
    struct Case {
        const char* name;
        std::string body;
        int status;
        const char* reason;
    } cases[] = {
        {"malformed", "<updates><vendor></updates>", 200, "not well-formed XML"},
        {"50 MB", huge, 200, "exceeds"},
        {"not found", List(Product(1, "2.0.0.0")), 404, "HTTP status 404"},
    };
    // The last case sends a good list with status 404, which shows that the status alone makes the
    // body unusable.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.list = c.body;
        server.status = c.status;
        host.posted.clear();
        // Loading still posts ReadList after a server failure; the reading then finds no vendor in
        // the empty list, while LastError keeps the cause found by the loading.
        EXPECT_EQ(LoadAndRead(), std::make_pair(Step::Error, Failure::ListVendorMissing));
        EXPECT_NE(host.Run().LastError.find(c.reason), std::string::npos) << host.Run().LastError;
        EXPECT_TRUE(host.Run().memUpdate.Rows.empty());
    }
    // Only the two cases with a bad body apply to a local file, as a file has no HTTP status.
    for (const Case& c : {cases[0], cases[1]}) {
        SCOPED_TRACE(std::string("local ") + c.name);
        WriteText(host.Run().AppDir + "UPDATE.XML", c.body);
        host.posted.clear();
        updaterun::LoadUpdateList(host, catalogue);
        EXPECT_EQ(host.OnlyPost(),
                  std::make_pair(Step::Error,
                                 updaterun::StageFailure(updaterun::FailureBase::LoadList, 6)));
        EXPECT_TRUE(host.Logged("615"));
        EXPECT_FALSE(host.Run().LastError.empty());
    }
}

// A redirect of the list address is followed to HTTP, never to another
// protocol: a redirect to FTP is refused before anything connects.
TEST_F(CatalogueLoadTest, ListRedirectsStayOnHttp) {
    ListServer other;
    other.list = List(Product(1, "2.0.0.0"));
    server.redirect = other.Base() + "scripts/updatexmldata.php";
    EXPECT_EQ(LoadAndRead(), std::make_pair(Step::Start, Failure::None)) << host.Run().LastError;
    EXPECT_EQ(OfferedVersions(), std::vector<std::string>{"2.0.0.0"});

    // A port that really listens: with a closed one, a refused redirect and a failed connection
    // attempt would look alike.
    SilentServer ftp;
    server.redirect = "ftp://127.0.0.1:" + std::to_string(ftp.port) + "/UPDATE.XML";
    host.posted.clear();
    EXPECT_EQ(LoadAndRead(), std::make_pair(Step::Error, Failure::ListVendorMissing));
    EXPECT_NE(host.Run().LastError.find("ftp"), std::string::npos) << host.Run().LastError;
    EXPECT_FALSE(ftp.Connected());
}

TEST_F(CatalogueLoadTest, UpdateFileListIsReadAndItsFileIsThePackage) {
    host.Run().UpdateFile =
        UpdateFile({{"UPDATE.XML", List(Product(1, "2.0.0.0"))}, {"BEFORESQL.TXT", "select 1;"}});
    server.list = List(Product(1, "9.0.0.0"));
    EXPECT_EQ(LoadAndRead(), std::make_pair(Step::Start, Failure::None)) << host.Run().LastError;
    ASSERT_EQ(OfferedVersions(), std::vector<std::string>{"2.0.0.0"});
    // The product names no address of its own; its row gets the path of the update file, which is
    // where the package comes from.
    EXPECT_EQ(host.Run().memUpdate.Rows[0].fURL, host.Run().UpdateFile);
    EXPECT_EQ(host.Run().PackagePassword, kPackagePassword);
    EXPECT_EQ(ListRequests(), 0u);
    for (const std::string& marker :
         {"601:" + host.Run().UpdateFile, std::string("602"), std::string("603"),
          std::string("604:UPDATE.XML"), std::string("6041"), std::string("6044")})
        EXPECT_TRUE(host.Logged(marker)) << marker;
}

TEST_F(CatalogueLoadTest, UpdateFileWithoutListOrPasswordFails) {
    // The password is right and the archive opens, so loading passes and the reading reports the
    // missing vendor. The next two files fail earlier, in the loading, at stage 2.
    host.Run().UpdateFile = UpdateFile({{"BEFORESQL.TXT", "select 1;"}}, "nolist.vxr");
    EXPECT_EQ(LoadAndRead(), std::make_pair(Step::Error, Failure::ListVendorMissing));
    EXPECT_NE(host.Run().LastError.find("holds no UPDATE.XML"), std::string::npos);

    // Opened under another password: the archive cannot be opened (602).
    host.Run().UpdateFile = UpdateFile({{"UPDATE.XML", List("")}}, "other.vxr");
    // Enciphered with the right cipher key, so it deciphers well and only the archive refuses it;
    // a password that cannot be deciphered ends at stage 0 instead.
    host.Run().Settings.PackagePasswordEnciphered = support::EncipherText("other", kCipherKey);
    host.posted.clear();
    updaterun::LoadUpdateList(host, catalogue);
    EXPECT_EQ(
        host.OnlyPost(),
        std::make_pair(Step::Error, updaterun::StageFailure(updaterun::FailureBase::LoadList, 2)));
    EXPECT_FALSE(host.Run().LastError.empty());

    // A file that is no archive at all.
    WriteText(dir / "plain.vxr", "not an archive");
    host.Run().UpdateFile = dir / "plain.vxr";
    // The right password is put back, which leaves the content of the file as the only cause of
    // the failure.
    host.Run().Settings.PackagePasswordEnciphered =
        support::EncipherText(kPackagePassword, kCipherKey);
    host.posted.clear();
    updaterun::LoadUpdateList(host, catalogue);
    EXPECT_EQ(
        host.OnlyPost(),
        std::make_pair(Step::Error, updaterun::StageFailure(updaterun::FailureBase::LoadList, 2)));
}

// An update file with an item that is not encrypted with the package
// password was not packed by the maker: it cannot be opened (602), the
// reason in the error text, its list never read.
TEST_F(CatalogueLoadTest, UpdateFileWithUnencryptedItemsIs602) {
    const std::string list = List(Product(1, "2.0.0.0"));
    struct Case {
        const char* name;
        std::string archive;
        const char* item;
    } cases[] = {
        {"no password at all", MakeSevenZip({{"UPDATE.XML", list}}, ""), "UPDATE.XML"},
        {"one unencrypted item among encrypted ones",
         MakeMixedSevenZip({{"UPDATE.XML", list}, {"a.sql", "A"}}, {{"vxserver", "x"}},
                           kPackagePassword),
         "vxserver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks below need a real archive, so the test stops if the kit returned no bytes.
        ASSERT_FALSE(c.archive.empty());
        WriteText(dir / "hostile.vxr", c.archive);
        host.Run().UpdateFile = dir / "hostile.vxr";
        host.posted.clear();
        updaterun::LoadUpdateList(host, catalogue);
        EXPECT_EQ(host.OnlyPost(),
                  std::make_pair(Step::Error,
                                 updaterun::StageFailure(updaterun::FailureBase::LoadList, 2)));
        // The message names the item at fault. In the mixed archive that is "vxserver", although
        // the list itself is encrypted there.
        EXPECT_NE(host.Run().LastError.find("\"" + std::string(c.item) + "\" is not encrypted"),
                  std::string::npos)
            << host.Run().LastError;
        EXPECT_FALSE(catalogue.List.document_element());
        EXPECT_FALSE(host.Logged("6041"));
    }
    EXPECT_EQ(ListRequests(), 0u);
}

TEST_F(CatalogueLoadTest, PackagePasswordThatDoesNotDecipherFailsTheStep) {
    host.Run().Settings.PackagePasswordEnciphered =
        support::EncipherText("pw-Zq9x", "another-key-1");
    // A good list waits on the server, so the failure can only come from the password.
    server.list = List(Product(1, "2.0.0.0"));
    updaterun::LoadUpdateList(host, catalogue);
    EXPECT_EQ(
        host.OnlyPost(),
        std::make_pair(Step::Error, updaterun::StageFailure(updaterun::FailureBase::LoadList, 0)));
    EXPECT_NE(host.Run().LastError.find("package password"), std::string::npos);
    EXPECT_TRUE(host.Run().PackagePassword.empty());
    // The enciphered password must not reach the log in plain text, even in the lines about the
    // failure.
    for (const std::string& line : host.Run().LogLines)
        EXPECT_EQ(line.find("pw-Zq9x"), std::string::npos);
}

TEST_F(CatalogueLoadTest, NotificationsAreSentInOrderAndADeadServerIsIgnored) {
    updaterun::SendServerNotifications(host);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The order counts: the first request carries action 1, the second action 2.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(requests[i].path, "/scripts/serverinfo.php");
        EXPECT_EQ(requests[i].params.find("action")->second, std::to_string(i + 1));
        EXPECT_EQ(requests[i].params.find("serverclsid")->second, "INST 7&x=1");
    }
    // Nothing normally listens on port 1, so the connection fails; the notifications must swallow
    // that and return without an exception.
    host.Run().Settings.ServerAddress = "http://127.0.0.1:1/";
    EXPECT_NO_THROW(updaterun::SendServerNotifications(host));
}

} // namespace
