/*
 * Checks the log file that a run leaves behind, in a temporary folder and with settings handed in
 * by a function instead of read from a file. The tests write first and look at Path() and the
 * folder afterwards, since writing is what brings the file about. Write answers with a notice for
 * the user, which is empty when there is nothing to tell. Covered are the form of the lines, the
 * number of files kept, a folder that cannot be used and the masking of passwords.
 */
#include "updaterun/log/RunLogFile.h"

#include "TempDir.h"
#include "platform/Settings.h"

#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>

using updaterun::RunLogFiles;
using updaterun::TRunLogFile;

namespace {

// Text after the last newline is dropped, so a log line written without its newline goes missing
// from the result and fails the comparison.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

TRunLogFile LogFileIn(const std::string& folder, int keep = 30,
                      const std::string& dbPassword = "") {
    // The log file gets a function that may be called after this one has returned, so the
    // arguments are captured by copy.
    return TRunLogFile([=] {
        platform::RenovalSettings s;
        s.LogFolder = folder;
        s.KeepLogs = keep;
        s.DatabasePassword = dbPassword;
        return s;
    });
}

} // namespace

TEST(RunLogFile, WritesEveryLineAtOnceIntoANewFolder) {
    TempDir dir;
    const std::string folder = dir / "var/log/renoval";
    TRunLogFile file = LogFileIn(folder);
    EXPECT_EQ(file.Write("[10:00:00] Стартиране на актуализиращия модул"), "");
    EXPECT_EQ(file.Write("[10:00:01] 401"), "");
    // Line breaks inside one entry become " | " in the file, which keeps an entry on a single
    // line.
    EXPECT_EQ(file.Write("[10:00:02] Грешка\r\nМоля обърнете се\r\nтелефон: "), "");
    // Texts from outside: an escape sequence and a carriage return stay visible.
    EXPECT_EQ(file.Write("[10:00:03] Актуализиране \x1b[2JТърговия\r[10:00:04] forged"), "");

    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    const std::string name = std::filesystem::path(file.Path()).filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(renoval-\d{8}-\d{6}\.log)"))) << name;
    // Readable while the run goes on: nothing waits in a buffer.
    EXPECT_EQ(Lines(ReadText(file.Path())),
              (std::vector<std::string>{
                  "[10:00:00] Стартиране на актуализиращия модул", "[10:00:01] 401",
                  "[10:00:02] Грешка | Моля обърнете се | телефон: ",
                  "[10:00:03] Актуализиране \\x1b[2JТърговия\\x0d[10:00:04] forged"}));
}

TEST(RunLogFile, KeepsTheNewestFiles) {
    TempDir dir;
    const std::string folder = dir / "logs";
    // With three files kept, the new one leaves room for two of these. The -2 file counts as later
    // than the one of the same second without a suffix, although plain text order would put it
    // first, '-' sorting before '.'.
    const char* old[] = {"renoval-20200101-000000.log", "renoval-20200102-000000.log",
                         "renoval-20200103-000000.log", "renoval-20200103-000000-2.log",
                         "renoval-20200104-000000.log"};
    for (const char* name : old)
        WriteText(folder + "/" + name, "old\n");
    WriteText(folder + "/notes.txt", "kept\n");
    WriteText(folder + "/renoval-x.log", "kept\n");

    TRunLogFile file = LogFileIn(folder, 3);
    file.Write("line");
    std::vector<std::string> names;
    for (const std::string& path : RunLogFiles(folder))
        names.push_back(std::filesystem::path(path).filename().string());
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], std::filesystem::path(file.Path()).filename().string());
    EXPECT_EQ(names[1], "renoval-20200104-000000.log");
    EXPECT_EQ(names[2], "renoval-20200103-000000-2.log");
    EXPECT_TRUE(std::filesystem::exists(folder + "/notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/renoval-x.log"));

    // A second run in the same second gets a file of its own.
    TRunLogFile second = LogFileIn(folder, 3);
    second.Write("other");
    EXPECT_NE(second.Path(), file.Path());
    // The first file has neither gained the second run's line nor fallen to the limit of three.
    EXPECT_EQ(ReadText(file.Path()), "line\n");
}

TEST(RunLogFile, UnwritableFolderIsToldOnceAndTheRunGoesOn) {
    TempDir dir;
    WriteText(dir / "plain-file", "x");
    // A folder below a plain file cannot be created, and a plain file cannot serve as the folder.
    // Neither depends on permissions, so writing fails for root too.
    const std::string cases[] = {dir / "plain-file/logs", dir / "plain-file"};
    for (const std::string& folder : cases) {
        SCOPED_TRACE(folder);
        TRunLogFile file = LogFileIn(folder);
        const std::string notice = file.Write("first");
        EXPECT_NE(notice.find("Дневникът на актуализацията не може да бъде записан"),
                  std::string::npos);
        EXPECT_NE(notice.find(folder), std::string::npos);
        EXPECT_EQ(file.Write("second"), "");
        EXPECT_EQ(file.Path(), "");
    }
    EXPECT_EQ(ReadText(dir / "plain-file"), "x");
}

TEST(RunLogFile, SecretsNeverReachTheFile) {
    TempDir dir;
    // The database password comes from the settings, the package password from AddSecrets. Two
    // occurrences side by side are masked one by one, hence the six asterisks expected below.
    TRunLogFile file = LogFileIn(dir / "logs", 30, "db-secret");
    file.AddSecrets({"pkg-secret"});
    file.Write("connect with db-secret and db-secretdb-secret");
    file.Write("package pkg-secret");
    const std::string text = ReadText(file.Path());
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    EXPECT_EQ(text, "connect with *** and ******\npackage ***\n");
}
