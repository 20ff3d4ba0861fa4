// The stand-in update server, run as a child process.
#include "UpdateServer.h"

#include "TempDir.h"
#include "platform/Http.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

using platform::HttpGet;
using platform::PostForm;

namespace {

class StandInServer : public ::testing::Test {
protected:
    void SetUp() override {
        WriteText(dir / "data/UPDATE.XML", "<update/>");
        WriteText(dir / "data/packages/vxtrade-2.7z", "PACKAGE-BYTES");
        WriteText(dir / "secret.txt", "outside");
        std::filesystem::create_symlink(dir / "secret.txt", dir / "data/link.txt");
    }
    std::string Data() const { return dir / "data"; }

    TempDir dir;
};

} // namespace

TEST_F(StandInServer, AnswersItsRoutesAndServesFilesOnlyFromTheFolder) {
    UpdateServer server(Data());
    struct Case {
        const char* method;
        std::string path;
        long status;
        std::string body;
    };
    // The 404 rows are a missing file, a folder, three attempts at secret.txt and a POST to a file
    // that GET does serve. The encoded path decodes to packages/../../secret.txt, which climbs
    // from data/packages past data to the folder where secret.txt does exist.
    const Case cases[] = {
        {"GET", "scripts/updatexmldata.php?serverclsid=7&renovalver=0.1.0.0", 200, "<update/>"},
        {"GET", "UPDATE.XML", 200, "<update/>"},
        {"GET", "packages/vxtrade-2.7z", 200, "PACKAGE-BYTES"},
        {"GET", "update/logging.php?log=update%20success", 200, "OK"},
        {"POST", "scripts/serverinfo.php", 200, "OK"},
        {"POST", "scripts/sendmail.php", 200, "OK"},
        {"GET", "packages/missing.7z", 404, ""},
        {"GET", "packages/", 404, ""},
        {"GET", "../secret.txt", 404, ""},
        {"GET", "packages/%2e%2e/%2e%2e/secret.txt", 404, ""},
        {"GET", "link.txt", 404, ""},
        {"POST", "packages/vxtrade-2.7z", 404, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string url = server.Url() + c.path;
        const platform::HttpResult r =
            std::string(c.method) == "GET" ? HttpGet(url) : PostForm(url, {{"action", "1"}});
        EXPECT_EQ(r.Status, c.status);
        // The empty strings in the 404 rows are placeholders: a body is compared only for a 200.
        if (c.status == 200) {
            EXPECT_EQ(r.Body, c.body);
        }
    }
}

TEST_F(StandInServer, UpdateListMissingIs404) {
    // Removed before the server starts, so a missing list has to show up as a 404 and not as a
    // server that fails to start.
    std::filesystem::remove(dir / "data/UPDATE.XML");
    UpdateServer server(Data());
    EXPECT_EQ(HttpGet(server.Url() + "scripts/updatexmldata.php").Status, 404);
}

TEST_F(StandInServer, RequestLogHoldsEveryRequestDecoded) {
    UpdateServer server(Data());
    platform::HttpOptions agent;
    agent.UserAgent = "VX Renoval";
    // %20, %22 and %5C decode to a space, a double quote and a backslash; the last two must come
    // back as single characters, without escapes.
    HttpGet(server.Url() + "update/logging.php?log=update%20success%22%5C", agent);
    // A body in code page 1251 ("Грешка") is logged as UTF-8.
    PostForm(
        server.Url() + "scripts/sendmail.php",
        {{"to", "a@b"}, {"subject", "Renoval"}, {"body", "err:2 \xC3\xF0\xE5\xF8\xEA\xE0\r\n"}},
        agent);
    // No route or file has this path, yet the request is logged. %D0%B4 is the UTF-8 form of one
    // Cyrillic letter, so both escapes together give one character.
    HttpGet(server.Url() + "nowhere?x=1&y=%D0%B4");

    const std::vector<UpdateServer::Request> log = server.Requests();
    // Fatal, because the checks below index the log.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].path, "/update/logging.php");
    EXPECT_EQ(log[0].query, (std::map<std::string, std::string>{{"log", "update success\"\\"}}));
    EXPECT_TRUE(log[0].form.empty());
    EXPECT_EQ(log[0].user_agent, "VX Renoval");
    EXPECT_EQ(log[1].method, "POST");
    EXPECT_EQ(log[1].path, "/scripts/sendmail.php");
    EXPECT_EQ(log[1].form,
              (std::map<std::string, std::string>{
                  {"to", "a@b"}, {"subject", "Renoval"}, {"body", "err:2 Грешка\r\n"}}));
    EXPECT_EQ(log[2].path, "/nowhere");
    EXPECT_EQ(log[2].query, (std::map<std::string, std::string>{{"x", "1"}, {"y", "д"}}));
}

// With --reports, each report, log line and notification is a file of its
// own holding its request-log line, in the order received; files of an
// earlier server stay.
TEST_F(StandInServer, ReportsFolderKeepsEachReportInAFileOfItsOwn) {
    const std::string folder = dir / "reports";
    std::filesystem::create_directories(folder);
    // The leading zeros sort this name ahead of the new files, so it is names[0] below.
    WriteText(dir / "reports/00000000-000000-000001-report.json", "earlier\n");
    UpdateServer server(Data(), {"--reports", folder});
    PostForm(server.Url() + "scripts/serverinfo.php", {{"action", "1"}, {"serverclsid", "s1"}});
    HttpGet(server.Url() + "UPDATE.XML");
    PostForm(server.Url() + "scripts/sendmail.php", {{"body", "update failed err:404 x\r\n"}});
    HttpGet(server.Url() + "update/logging.php?log=update%20success");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order. The names themselves have to sort in order of arrival,
    // and the checks by index rely on that.
    std::sort(names.begin(), names.end());
    // One earlier file and three new ones. The GET of UPDATE.XML makes no file, but it does count
    // among the four entries of the request log below.
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(ReadText(dir / ("reports/" + names[0])), "earlier\n");
    const std::vector<UpdateServer::Request> log = server.Requests();
    ASSERT_EQ(log.size(), 4u);
    // In the order sent: serverinfo.php gives a notice, sendmail.php a report, logging.php a log.
    // The index i + 1 steps over the earlier file.
    const char* kinds[] = {"notice", "report", "log"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i + 1]);
        EXPECT_TRUE(names[i + 1].ends_with(std::string("-") + kinds[i] + ".json"));
        const std::string text = ReadText(dir / ("reports/" + names[i + 1]));
        // Exactly one newline means that a line break inside a form value must be stored escaped,
        // as the search below for a literal \r\n in the sendmail file confirms.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    }
    EXPECT_NE(ReadText(dir / ("reports/" + names[2])).find("update failed err:404 x\\r\\n"),
              std::string::npos);
}

TEST_F(StandInServer, FailureModes) {
    // --status takes PATH=CODE and --drop takes PATH=BYTES. A path may come with or without its
    // leading slash, and a query does not stop it from matching: logging.php?log=x still gets 500.
    UpdateServer server(Data(),
                        {"--status", "scripts/updatexmldata.php=503", "--drop",
                         "/packages/vxtrade-2.7z=5", "--status", "/update/logging.php=500"});
    EXPECT_EQ(HttpGet(server.Url() + "scripts/updatexmldata.php").Status, 503);
    EXPECT_EQ(HttpGet(server.Url() + "update/logging.php?log=x").Status, 500);
    // The answer is cut after 5 bytes of its body: a failed transfer.
    const platform::HttpResult cut = HttpGet(server.Url() + "packages/vxtrade-2.7z");
    EXPECT_EQ(cut.Status, -1);
    // Other paths are not affected.
    EXPECT_EQ(HttpGet(server.Url() + "UPDATE.XML").Status, 200);
    // The 503, the 500 and the cut transfer are logged just like the 200.
    EXPECT_EQ(server.Requests().size(), 4u);
}

// A cut transfer of a package can be resumed: the first TIMES transfers are
// cut, a Range request gets the rest with 206 and Content-Range, and the
// request log shows the range asked for. A rate slows, but delivers all.
TEST_F(StandInServer, DropsOnlyTheFirstTransfersAndAnswersRanges) {
    std::string package(100000, '\0');
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256
    // is 1792 + 1, which is 1 modulo 256. Data sent from a wrong offset would therefore differ.
    for (std::size_t i = 0; i < package.size(); ++i)
        package[i] = static_cast<char>(i * 7 + i / 251);
    WriteText(dir / "data/big.7z", package);
    // 1000,2 cuts the first two transfers after 1000 bytes; the third one passes whole.
    UpdateServer server(Data(), {"--drop", "/big.7z=1000,2", "--rate", "4000"});
    const std::string url = server.Url() + "big.7z";
    EXPECT_EQ(HttpGet(url).Status, -1);
    EXPECT_EQ(HttpGet(url).Status, -1);
    const platform::HttpResult whole = HttpGet(url);
    EXPECT_EQ(whole.Status, 200);
    EXPECT_EQ(whole.Body, package);

    platform::HttpOptions from;
    // With no end given, the range runs to the end of the file: 1000 of the 100000 bytes.
    from.Headers = {"Range: bytes=99000-"};
    const platform::HttpResult rest = HttpGet(url, from);
    EXPECT_EQ(rest.Status, 206);
    EXPECT_EQ(rest.Body, package.substr(99000));

    const std::vector<UpdateServer::Request> log = server.Requests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2].range, "");
    EXPECT_EQ(log[3].range, "bytes=99000-");
}

TEST_F(StandInServer, EndsCleanlyOnSignals) {
    UpdateServer server(Data());
    // Shows that the server was answering, so that the -1 after Stop() means it is gone.
    EXPECT_EQ(HttpGet(server.Url() + "UPDATE.XML").Status, 200);
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_EQ(HttpGet(server.Url() + "UPDATE.XML").Status, -1);
}

TEST_F(StandInServer, BadOptionsAreRefused) {
    const std::string program = UpdateServer::Program();
    // Each entry has one wrong value: a folder that does not exist, a status below 100, a status
    // without a code, a negative cut, zero or non-numeric times, a negative rate, a port above
    // 65535.
    const std::string cases[] = {
        "--data " + dir / "nowhere",           "--data " + Data() + " --status /x=99",
        "--data " + Data() + " --status /x",   "--data " + Data() + " --drop /x=-1",
        "--data " + Data() + " --drop /x=5,0", "--data " + Data() + " --drop /x=5,a",
        "--data " + Data() + " --rate -1",     "--data " + Data() + " --port 70000",
    };
    for (const std::string& args : cases) {
        SCOPED_TRACE(args);
        const int status = std::system((program + " " + args + " >/dev/null 2>&1").c_str());
        // WEXITSTATUS has a meaning only for a process that exited normally.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0);
    }
}
