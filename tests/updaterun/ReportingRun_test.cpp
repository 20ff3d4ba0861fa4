// A whole run with reporting installed: a failure at creation reaches the
// stand-in update server and the run leaves its log file.
#include "RunFixture.h"
#include "ZlibGunzip.h"

#include "UpdateServer.h"
#include "platform/CodePage.h"
#include "updaterun/log/RunLogFile.h"
#include "updaterun/steps/RemoteReport.h"

#include <QByteArray>

using updaterun::Failure;
using updaterun::Step;
using updaterun::TRunSteps;

namespace {

// Only text that ends in a line feed counts as a line: "a\nb\n" gives a and b, while "a\nb" gives
// just a. A last log line without its line feed would therefore break the comparison with the
// run's lines.
std::vector<std::string> FileLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

// Gives a log entry the form it has in the file, where an embedded CR LF becomes " | ". The
// replacement contains no CR LF, so the loop ends.
std::string OneLine(std::string line) {
    for (std::size_t at; (at = line.find("\r\n")) != std::string::npos;)
        line.replace(at, 2, " | ");
    return line;
}

constexpr char kDbSecret[] = "db-secret-in-settings";

} // namespace

// Configure needs the server's address, so it runs after SetUp, and the tests call it before they
// make the form.
class ReportingRun : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        WriteText(dir / "data/UPDATE.XML", "<update/>");
        // Created only once the data folder has its file, hence a pointer and not a plain member.
        server = std::make_unique<UpdateServer>(dir / "data");
    }
    void Configure(const std::string& logFolder) {
        WriteSettings("[Server]\nAddress=" + server->Url() +
                      "\nReportAddress=reports@veltarin.example\n[Run]\nLogFolder=" + logFolder +
                      "\nKeepLogs=5\n[Database]\nPassword=" + kDbSecret + "\n");
    }

    std::unique_ptr<UpdateServer> server;
};

TEST_F(ReportingRun, FailureAtCreationIsReportedAndLogged) {
    Configure(dir / "logs");
    InstallServer(false); // no server program: code 2
    TRunSteps steps;
    updaterun::InstallReporting(steps);
    auto form = MakeForm(steps);
    RunToEnd(*form);
    EXPECT_EQ(CodeOfStep(Step::Error), Failure::ServerMissing);
    // Taken after the run has ended, so it can hold lines added after the report was sent.
    const std::vector<std::string> lines = form->Run().LogLines;

    // The report: its head, and the log as it stood when it was sent.
    const auto reports = server->RequestsOf("/scripts/sendmail.php");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].form.at("to"), "reports@veltarin.example");
    EXPECT_EQ(reports[0].form.at("subject"), "Renoval");
    const std::string body = platform::Utf8ToCp1251(reports[0].form.at("body"));
    const std::size_t crlf = body.find("\r\n");
    ASSERT_NE(crlf, std::string::npos);
    // The space after the number separates it from the error text, which is empty here.
    EXPECT_EQ(body.substr(0, crlf), "update failed err:2 ");
    const std::string log = platform::Cp1251ToUtf8(ZlibGunzip(
        QByteArray::fromBase64(QByteArray::fromStdString(body.substr(crlf + 2))).toStdString()));
    std::string expected;
    // Rebuilds the log from whole lines while they fit the received size. With lines of 10 and 20
    // bytes and a log of 12, only the first is taken (10 + 2). A log cut in mid-line would not
    // match.
    for (const std::string& line : lines) {
        if (expected.size() + line.size() + 2 > log.size()) break;
        expected += line + "\r\n";
    }
    EXPECT_EQ(log, expected);
    EXPECT_NE(log.find("Стартиране на актуализиращия модул"), std::string::npos);
    // A failed run sends the error report but no remote log line.
    EXPECT_TRUE(server->RequestsOf("/update/logging.php").empty());

    // The log file holds every line of the run, the error text included.
    const std::vector<std::string> files = updaterun::RunLogFiles(dir / "logs");
    ASSERT_EQ(files.size(), 1u);
    const std::string text = ReadText(files[0]);
    std::vector<std::string> oneLine;
    for (const std::string& line : lines)
        oneLine.push_back(OneLine(line));
    EXPECT_EQ(FileLines(text), oneLine);
    EXPECT_NE(text.find("Не е намерен сървъра!"), std::string::npos);
    // Its last line says how the run ended.
    ASSERT_FALSE(oneLine.empty());
    EXPECT_TRUE(oneLine.back().ends_with("] update failed err:2")) << oneLine.back();

    // No secret anywhere.
    for (const std::string& line : lines)
        EXPECT_EQ(line.find(kDbSecret), std::string::npos);
    EXPECT_EQ(text.find(kDbSecret), std::string::npos);
    // The log inside the report is encoded here, but it was shown above to equal leading lines of
    // the run, which were searched themselves.
    EXPECT_EQ(ReadText(server->RequestLogPath()).find(kDbSecret), std::string::npos);
}

TEST_F(ReportingRun, UnwritableLogFolderIsOneVisibleLine) {
    // An ordinary file stands where the parent folder should be, so the log folder cannot be
    // created, whatever rights the user has.
    WriteText(dir / "not-a-folder", "x");
    Configure(dir / "not-a-folder/logs");
    InstallServer(false);
    TRunSteps steps;
    updaterun::InstallReporting(steps);
    auto form = MakeForm(steps);
    RunToEnd(*form);
    EXPECT_EQ(CodeOfStep(Step::Error), Failure::ServerMissing);
    int notices = 0;
    for (const QString& line : form->VisibleLog())
        if (line.contains("Дневникът на актуализацията не може да бъде записан")) ++notices;
    // The notice appears once for the run and is not repeated for each line that cannot be
    // written.
    EXPECT_EQ(notices, 1);
    // The report does not depend on the log file: it still goes out, exactly once.
    EXPECT_EQ(server->RequestsOf("/scripts/sendmail.php").size(), 1u);
}
