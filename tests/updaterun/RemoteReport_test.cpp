// The error report and the remote log line against a server on loopback.
#include "SilentServer.h"
#include "ZlibGunzip.h"
#include "updaterun/steps/RemoteReport.h"

#include "TempDir.h"
#include "TestHost.h"
#include "UpdateServer.h"
#include "platform/CodePage.h"
#include "updaterun/core/RunSteps.h"

#include <QByteArray>
#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

using updaterun::Failure;
using updaterun::InstallReporting;
using updaterun::TRunSteps;

namespace {

// Both halves are back in UTF-8, so they compare directly with the Cyrillic literals in the tests.
// The log stays empty when nothing follows the separator.
struct DecodedReport {
    std::string head; // "update failed err:..." (UTF-8)
    std::string log;  // the log text (UTF-8)
};

// A report body as the server logged it (UTF-8), taken apart.
DecodedReport Decode(const std::string& body) {
    // The server keeps the body as UTF-8, so this conversion restores the CP1251 bytes that the
    // report routine built.
    const std::string raw = platform::Utf8ToCp1251(body);
    const std::size_t crlf = raw.find("\r\n");
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and would not
    // compile in a function that returns a report.
    EXPECT_NE(crlf, std::string::npos);
    DecodedReport r;
    r.head = platform::Cp1251ToUtf8(raw.substr(0, crlf));
    // The 2 skips the CR LF itself. When the body ends there, substr starts exactly at the end and
    // gives an empty string.
    const std::string encoded = raw.substr(crlf + 2);
    // An empty log travels as no payload at all, not as a compressed empty text, so there is
    // nothing to decompress.
    if (!encoded.empty()) {
        const QByteArray gz = QByteArray::fromBase64(QByteArray::fromStdString(encoded));
        r.log = platform::Cp1251ToUtf8(ZlibGunzip(gz.toStdString()));
    }
    return r;
}

// Every entry gets a CR LF, the last one included, and no entries give an empty string. An entry
// that already contains CR LF is kept as it is and simply spans two lines of the text.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines)
        text += l + "\r\n";
    return text;
}

class RemoteReport : public ::testing::Test {
protected:
    // The environment variable holds for the whole process. Each test overwrites it with a path in
    // its own temporary folder.
    void SetUp() override {
        WriteText(dir / "data/UPDATE.XML", "<update/>");
        ::setenv("RENOVAL_CONFIG", (dir / "renoval.conf").c_str(), 1);
        WriteText(dir / "renoval.conf", "[Run]\nLogFolder=" + dir / "logs" +
                                            "\n[Journal]\nFolder=" + dir / "journal" + "\n");
        InstallReporting(steps);
        host.run.Settings.ReportAddress = "support@veltarin.example";
        host.run.Settings.LogFolder = dir / "logs";
    }

    TempDir dir;
    TRunSteps steps;
    TestHost host;
};

} // namespace

TEST_F(RemoteReport, ErrorReportArrivesWithTheWholeLog) {
    UpdateServer server(dir / "data");
    host.run.Settings.ServerAddress = server.Url();
    struct Case {
        const char* name;
        std::vector<std::string> lines;
    };
    std::vector<std::string> many;
    for (int i = 0; i < 2000; ++i)
        many.push_back("[10:00:00] Opening:loop:" + std::to_string(i) + " пакет");
    // The empty log has to stay last: the check after the loop looks at the latest request and
    // expects nothing behind its CR LF.
    const Case cases[] = {
        {"markers and text",
         {"[10:00:00] Стартиране на актуализиращия модул", "[10:00:01] 600", "[10:00:01] 601:x.vxr",
          "[10:00:02] Грешка\r\nвтори ред"}},
        {"long log", many},
        {"empty log", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.run.LogLines = c.lines;
        host.run.LastError = "Грешка: няма връзка";
        // The server collects requests over all cases, so each case compares with the count before
        // it: the third goes from 2 to 3.
        const std::size_t before = server.RequestsOf("/scripts/sendmail.php").size();
        steps.SendErrorReport(host, Failure::ServerMissing, host.run.LastError);
        const auto reports = server.RequestsOf("/scripts/sendmail.php");
        // Fatal, because the next lines take the last element, which must belong to this case.
        ASSERT_EQ(reports.size(), before + 1);
        const UpdateServer::Request& report = reports.back();
        EXPECT_EQ(report.method, "POST");
        EXPECT_EQ(report.form.at("to"), "support@veltarin.example");
        EXPECT_EQ(report.form.at("subject"), "Renoval");
        // Exactly the body the report routine builds, and it decodes back.
        EXPECT_EQ(platform::Utf8ToCp1251(report.form.at("body")),
                  updaterun::ErrorReportBody(Failure::ServerMissing, host.run.LastError, c.lines));
        const DecodedReport decoded = Decode(report.form.at("body"));
        EXPECT_EQ(decoded.head, "update failed err:2 Грешка: няма връзка");
        EXPECT_EQ(decoded.log, Joined(c.lines));
    }
    // The empty log leaves nothing after the CR LF.
    EXPECT_TRUE(
        server.RequestsOf("/scripts/sendmail.php").back().form.at("body").ends_with("\r\n"));
}

// Plants four confidential settings in the log and one of them in the error text as well, then
// searches both halves of the decoded report.
TEST_F(RemoteReport, SecretsNeverReachTheReport) {
    UpdateServer server(dir / "data");
    host.run.Settings.ServerAddress = server.Url();
    host.run.Settings.DatabasePassword = "db-secret-1";
    host.run.Settings.CipherKey = "list-key-2";
    host.run.Settings.PackagePasswordEnciphered = "ZW2tmOPxKDKpHB==";
    host.run.PackagePassword = "pkg-secret-3";
    host.run.LogLines = {"[1] connect SYSDBA/db-secret-1", "[2] key list-key-2",
                         "[3] package pkg-secret-3 ZW2tmOPxKDKpHB=="};
    host.run.LastError = "Грешка: wrong password db-secret-1";
    steps.SendErrorReport(host, Failure::DatabaseConnect, host.run.LastError);
    const auto reports = server.RequestsOf("/scripts/sendmail.php");
    ASSERT_EQ(reports.size(), 1u);
    const DecodedReport decoded = Decode(reports[0].form.at("body"));
    // The search has to run on decoded text. In the raw body the log is compressed and Base64
    // encoded, so a leaked value would not be found there.
    const std::string all = decoded.head + decoded.log;
    for (const char* secret : {"db-secret-1", "list-key-2", "pkg-secret-3", "ZW2tmOPxKDKpHB=="})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
    EXPECT_EQ(decoded.head, "update failed err:403 Грешка: wrong password ***");
    // Two different values on one line are each replaced by their own three asterisks. This also
    // proves that the log arrived, since the searches above would pass on an empty one.
    EXPECT_NE(decoded.log.find("[3] package *** ***"), std::string::npos);
}

TEST_F(RemoteReport, RemoteLogLineEscapesTheTextOnTheWire) {
    // A bare HTTP server is used because the test needs the request target as sent, before the
    // query is decoded.
    httplib::Server http;
    std::string target, agent;
    // The handler writes both strings from the server thread. They are read only after the join,
    // so they need no lock.
    http.Get("/update/logging.php", [&](const httplib::Request& req, httplib::Response& res) {
        target = req.target;
        agent = req.get_header_value("User-Agent");
        res.set_content("OK", "text/plain");
    });
    // Binding comes before the thread starts, so the port is known and a client can connect even
    // if the accept loop is not running yet.
    const int port = http.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { http.listen_after_bind(); });
    host.run.Settings.ServerAddress = "http://127.0.0.1:" + std::to_string(port) + "/";
    steps.SendRemoteLog(host, "update success");
    // Stop has to precede join: the thread returns only when the server stops, and joining first
    // would wait forever.
    http.stop();
    thread.join();
    // The space is sent as %20, not as a plus sign, and the trailing slash of the configured
    // address is not doubled.
    EXPECT_EQ(target, "/update/logging.php?log=update%20success");
    EXPECT_EQ(agent, "VX Renoval");
}

TEST_F(RemoteReport, ReportsNeverHoldUpTheRun) {
    // Nobody listens: at once. A server that never answers: cut off by the
    // total time-out.
    int closedPort;
    {
        // Only the port number outlives this block; the server that held it is destroyed at the
        // closing brace.
        SilentServer s;
        closedPort = s.port;
    }
    SilentServer silent;
    host.run.LogLines = {"[1] 600"};
    for (int port : {closedPort, silent.port}) {
        SCOPED_TRACE(port);
        host.run.Settings.ServerAddress = "http://127.0.0.1:" + std::to_string(port) + "/";
        const auto start = std::chrono::steady_clock::now();
        steps.SendErrorReport(host, Failure::ListLoad, "x");
        steps.SendRemoteLog(host, "update success");
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Two calls are timed together, so the limit is two full time-outs plus 2 seconds of
        // slack; a time-out of 5 would allow 12 seconds.
        EXPECT_LT(seconds, 2.0 * updaterun::kReportTotalTimeout + 2.0);
    }
    // A non-empty starting value shows that a failed post leaves the reply untouched.
    std::string reply = "before";
    EXPECT_EQ(updaterun::PostForm("http://127.0.0.1:" + std::to_string(closedPort) + "/x", {"a"},
                                  {"b"}, reply),
              -1);
    EXPECT_EQ(reply, "before");
    EXPECT_EQ(updaterun::PostForm("http://127.0.0.1:1/x", {"a", "b"}, {"c"}, reply), -1);
}
