// vx-publish report and reports: the error reports and log lines the sites
// send, read back for the maker, and clear words for damaged ones.
#include "platform/CodePage.h"
#include "support/Gzip.h"
#include "support/MimeBase64.h"

#include "ShellRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// The body of an error report as the run sends it: the head line and the
// log gzipped and in Base64, all in code page 1251.
std::string Body(int Code, const std::string& LastError, const std::vector<std::string>& Lines) {
    std::string log;
    for (const std::string& line : Lines)
        log += line + "\r\n";
    // The text is converted before it is packed, since gzip output is no longer text in a code
    // page. GzipText replaces its argument, so log holds the packed bytes from there on.
    log = platform::Utf8ToCp1251(log);
    support::GzipText(log);
    // LastError may contain line breaks of its own, so the first CRLF does not have to be the end
    // of the error text; the Base64 log comes after the last one written here.
    return "update failed err:" + std::to_string(Code) + " " + platform::Utf8ToCp1251(LastError) +
           "\r\n" + support::Base64Encode(log);
}

std::string UrlEncode(const std::string& Text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : Text) {
        // The byte has to be unsigned: std::isalnum is undefined for negative values, and a
        // negative c would index outside kHex. In code page 1251 the letter "а" is 0xE0, so c >> 4
        // is 14, c & 15 is 0 and the result is "%E0". The "+" of Base64 becomes "%2B", as a bare
        // plus in a form stands for a space.
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The request-log line of a received request: its path, query and form.
std::string LogLine(const std::string& Method, const std::string& Path,
                    const std::vector<std::pair<std::string, std::string>>& Query,
                    const std::vector<std::pair<std::string, std::string>>& Form) {
    // Writes the fields as a JSON object in the order given. Values are taken as code page 1251
    // and come out in UTF-8, while keys are copied as they are and must need no escaping. An empty
    // list gives "{}".
    const auto object = [](const std::vector<std::pair<std::string, std::string>>& Fields) {
        std::string out = "{";
        for (const auto& [key, value] : Fields) {
            // More than the opening brace means that a field has already been written.
            if (out.size() > 1) out += ',';
            std::string escaped;
            for (const char c : platform::Cp1251ToUtf8(value)) {
                // Quotes and backslashes get a backslash here and are then added themselves by the
                // last branch. Control characters other than CR and LF are not escaped, so values
                // must not contain them.
                if (c == '"' || c == '\\') escaped += '\\';
                if (c == '\r')
                    escaped += "\\r";
                else if (c == '\n')
                    escaped += "\\n";
                else
                    escaped += c;
            }
            out += "\"" + key + "\":\"" + escaped + "\"";
        }
        return out + "}";
    };
    // The newline ends the record, so several results can be joined into a request log as they
    // are.
    return "{\"method\":\"" + Method + "\",\"path\":\"" + Path + "\",\"query\":" + object(Query) +
           ",\"form\":" + object(Form) + ",\"user_agent\":\"x\"}\n";
}

class ReportsTest : public ::testing::Test {
public:
    // The arguments pass through a shell, so quotes and redirections such as "report - < file"
    // work in them.
    Result Publish(const std::string& Args) { return Shell(std::string(VX_PUBLISH) + " " + Args); }
    TempDir dir;
};

TEST_F(ReportsTest, ReportIsDecodedFromAFormBodyOrARequestLogLine) {
    const std::vector<std::string> log = {
        "[10:00:01] "
        "605:http://u.example/scripts/updatexmldata.php?serverclsid=%7Bsite-7%7D&renovalver=1",
        "[10:00:02] Актуализиране Търговия към версия: 1.1.0.0", "[10:00:03] 404"};
    const std::string body = Body(404, "Грешка: таблицата NO_SUCH_TABLE липсва\r\nвтори ред", log);
    WriteText(dir / "form.txt",
              "to=support%40maker.example&subject=Renoval&body=" + UrlEncode(body));
    WriteText(dir / "line.json", LogLine("POST", "/scripts/sendmail.php", {},
                                         {{"to", "s"},
                                          {"subject", "Renoval"},
                                          {"body", body},
                                          {"serverclsid", "site-8"},
                                          {"update", "1:1.1.0.0"}}));
    struct Case {
        const char* name;
        std::string args;
        std::string installation;
        std::string update;
    } cases[] = {
        {"URL-encoded form from a file", "report " + dir / "form.txt", "{site-7}", "1.1.0.0"},
        {"URL-encoded form on standard input", "report - < " + dir / "form.txt", "{site-7}",
         "1.1.0.0"},
        {"request-log line with the run's fields", "report " + dir / "line.json", "site-8",
         "1 1.1.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Publish(c.args);
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find("installation: " + c.installation + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("update: " + c.update + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("code: 404 Възникнала е грешка при изпълнение на инициализиращите "
                             "скриптове!\n"),
                  std::string::npos)
            << r.out;
        // The line break inside the error is kept as CRLF, and the text after it still belongs to
        // the error, not to the log.
        EXPECT_NE(r.out.find("last error: Грешка: таблицата NO_SUCH_TABLE липсва\r\nвтори ред\n"),
                  std::string::npos)
            << r.out;
        // The log was sent with CRLF line ends and is printed with plain newlines.
        EXPECT_NE(r.out.find("log:\n" + log[0] + "\n" + log[1] + "\n" + log[2] + "\n"),
                  std::string::npos)
            << r.out;
    }
}

TEST_F(ReportsTest, DamagedReportsAreNamedNeverACrash) {
    std::string packed = platform::Utf8ToCp1251("[1] 600\r\n[2] ред\r\n");
    support::GzipText(packed);
    std::string badCrc = packed;
    // A gzip stream ends with four bytes of CRC and four of length, so size() - 6 is the third CRC
    // byte. The data still unpacks in full and only the checksum disagrees.
    badCrc[badCrc.size() - 6] = static_cast<char>(badCrc[badCrc.size() - 6] ^ 0x55);
    // Puts a valid head line before the log, so that a refusal can come only from the encoded
    // part.
    const auto report = [](const std::string& Encoded) {
        return "body=" + UrlEncode("update failed err:406 x\r\n" + Encoded);
    };
    // The cases fail at different depths: the form, the head line, the Base64, the gzip data.
    // "QUJD=" has five characters where Base64 needs a multiple of four, and cutting 10 bytes
    // removes the 8-byte gzip trailer and 2 bytes of packed data.
    struct Case {
        const char* name;
        std::string input;
        const char* reason;
    } cases[] = {
        {"empty", "", "the report is empty"},
        {"no body", "to=a&subject=b", "no \"body\" field"},
        {"not a report", "body=" + UrlEncode("hello\r\nAAAA"), "does not start with"},
        {"code not a number", "body=" + UrlEncode("update failed err:4x4 y\r\nAAAA"),
         "\"4x4\" is not a number"},
        {"bad escape", "body=update%2", "two hex digits"},
        {"no pairs", "just text", "no name=value pair"},
        {"bad JSON", "{\"path\": ", "not JSON"},
        {"no encoded log", "body=" + UrlEncode("update failed err:406 x\r\nnot: base64"),
         "no encoded log"},
        {"not Base64", report("QUJD="), "is not Base64"},
        {"not gzip", report(support::Base64Encode("plain text, no gzip at all")), "not gzip data"},
        {"cut short", report(support::Base64Encode(packed.substr(0, packed.size() - 10))),
         "cut short"},
        {"checksum", report(support::Base64Encode(badCrc)), "damaged"},
        {"not a report request",
         LogLine("GET", "/update/logging.php", {{"log", "update success"}}, {}), "no error report"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(dir / "r.txt", c.input);
        const Result r = Publish("report " + dir / "r.txt");
        // A refusal is exactly 1. A program ended by a signal would show up as another code, so
        // this also tells a refusal from a crash.
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_NE(r.out.find("damaged report: "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
    }
}

TEST_F(ReportsTest, SummaryCountsInstallationsPerUpdateAndGroupsFailures) {
    // The error gets a second line, "more", which the summary has to leave out.
    const auto failure = [](const std::string& Site, const std::string& Update, int Code,
                            const std::string& Error) {
        return LogLine("POST", "/scripts/sendmail.php", {},
                       {{"body", Body(Code, Error + "\r\nmore", {"[1] 600"})},
                        {"serverclsid", Site},
                        {"update", Update}});
    };
    // Updates is a list of number:version pairs with commas between them, so one request can
    // report several updates.
    const auto success = [](const std::string& Site, const std::string& Updates) {
        return LogLine("GET", "/update/logging.php",
                       {{"log", "update success"}, {"serverclsid", Site}, {"updates", Updates}},
                       {});
    };
    const auto notice = [](const std::string& Site) {
        return LogLine("POST", "/scripts/serverinfo.php", {},
                       {{"action", "1"}, {"serverclsid", Site}});
    };
    // In the order received; site b fails on 1.1 first and succeeds later.
    const std::vector<std::string> received = {
        notice("a"),
        notice("b"),
        notice("c"),
        success("a", "1:1.1.0.0,2:1.2.0.0"),
        failure("b", "1:1.1.0.0", 406, "Грешка: стара"),
        failure("c", "1:1.1.0.0", 404, "Грешка: първа"),
        failure("d", "1:1.1.0.0", 406, "Грешка: нова"),
        success("b", "1:1.1.0.0"),
        "{broken\n",
    };
    std::string log;
    for (std::size_t i = 0; i < received.size(); ++i) {
        log += received[i];
        WriteText(dir / ("folder/" + std::to_string(100 + i) + ".json"), received[i]);
    }
    WriteText(dir / "requests.log", log);
    // For update 1 the installations are a, b, c and d. Site b failed first and succeeded later,
    // so it counts as succeeded, which leaves c and d as failed. Its old report is still listed,
    // so err:406 has 2 reports, the newest first. Site d sent no notice, hence 3 notified.
    const std::string expected =
        "installations that notified the update server: 3\n"
        "update 2 1.2.0.0: 1 installations reported, 1 succeeded, 0 failed\n"
        "update 1 1.1.0.0: 4 installations reported, 2 succeeded, 2 failed\n"
        "  err:406 Възникнала е грешка при актуализиране на базата! (2 reports)\n"
        "    d: Грешка: нова\n"
        "    b: Грешка: стара\n"
        "  err:404 Възникнала е грешка при изпълнение на инициализиращите скриптове! (1 reports)\n"
        "    c: Грешка: първа\n";
    for (const std::string& source : {dir / "folder", dir / "requests.log"}) {
        SCOPED_TRACE(source);
        Result r = Publish("reports " + source);
        ASSERT_EQ(r.code, 0) << r.out;
        // Only the beginning is compared, because the note on the damaged record is in the same
        // output. That record does not change the exit code.
        EXPECT_EQ(r.out.substr(0, expected.size()), expected);
        EXPECT_NE(
            r.out.find("damaged report " + source + (source.ends_with("log") ? ":9" : "/108.json")),
            std::string::npos)
            << r.out;
        r = Publish("reports --json " + source);
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find("\"notified\": 3"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\"update\": \"1 1.1.0.0\""), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\"failed\": 2"), std::string::npos) << r.out;
    }
}

} // namespace
