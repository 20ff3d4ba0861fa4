// The catalogue in the whole run: Step::LoadList and Step::ReadList in the window against a
// loopback update server, and "renoval --check" without a window.
#include "RunFixture.h"

#include "ListServer.h"
#include "support/Cipher.h"
#include "updaterun/console/CheckRun.h"
#include "updaterun/console/DownloadRun.h"
#include "updaterun/steps/Catalogue.h"

#include <filesystem>
#include <functional>
#include <sstream>

using updaterun::CheckExit;
using updaterun::Failure;
using updaterun::Step;
using updaterun::TRunHost;
using updaterun::TRunSteps;

namespace {

// SetUp puts this value in the settings as CipherKey and List() enciphers with it, so both sides
// agree on the key element of the lists built here.
constexpr char kKey[] = "run-cipher-key";

class CatalogueRunTest : public RunFixture {
public:
    // server is a member and so exists before SetUp runs, which lets its address go into the
    // settings.
    void SetUp() override {
        RunFixture::SetUp();
        WriteSettings("[Server]\nAddress=" + server.Base() +
                      "\nInstallationId=SITE-1\n[Catalogue]\nCipherKey=" + kKey +
                      "\nFormatVersions=3.0\n[Run]\nUnattended=yes\nDialogTimeout=1\n");
        InstallServer();
    }

    // Vendor is placed inside the vendor element, Products after it. The key element carries 3.0
    // in enciphered form, the value that FormatVersions names in SetUp.
    static std::string List(const std::string& Products, const std::string& Vendor = "") {
        return "<updates><vendor><name>M</name><email>e</email><key>" +
               support::EncipherText("3.0", kKey) + "</key>" + Vendor + "</vendor>" + Products +
               "</updates>";
    }

    // The steps of the run: the catalogue and an inventory of two databases.
    TRunSteps RunSteps() {
        TRunSteps steps;
        updaterun::InstallCatalogue(steps);
        steps.OpenInventory = [](TRunHost& Host) {
            Host.Run().memVers.Append({1, 1, "Firm", 2026, "/db/a.fdb", "Trade", 1, "1.0.0.0", ""});
            Host.Run().memVers.Append({2, 2, "Firm", 2026, "/db/b.fdb", "Store", 2, "4.0.0.0", ""});
            return Failure::None;
        };
        // Captures the fixture, which has to outlive the form or check that holds these steps.
        steps.SendErrorReport = [this](TRunHost&, Failure code, const std::string&) {
            reported.push_back(code);
        };
        return steps;
    }

    // runs "--check" in this process; its exit code, output and errors.
    CheckExit Check() {
        // The streams are new for each call, so checkOut and checkErr hold the output of the last
        // check alone.
        std::ostringstream out, err;
        const CheckExit exit = updaterun::RunCheck({dir / "app/renoval"}, RunSteps(), out, err);
        checkOut = out.str();
        checkErr = err.str();
        return exit;
    }

    // Counts from the start of the test, so an expected number is the sum over the windows or
    // checks made so far.
    size_t Requests(const std::string& path) {
        size_t count = 0;
        for (const auto& r : server.Requests())
            count += r.path == path;
        return count;
    }

    ListServer server;
    std::vector<Failure> reported;
    std::string checkOut, checkErr;
};

TEST_F(CatalogueRunTest, WindowLoadsAndReadsTheServerList) {
    struct Case {
        const char* name;
        std::string list;
        Failure code;
        bool reported;
    } cases[] = {
        {"nothing newer", List("<product><subid>1</subid><version>1.0.0.0</version></product>"),
         Failure::NoUpdatesNeeded, false},
        {"other server type", List("", "<servertypeid>2</servertypeid>"), Failure::ListNotSuitable,
         false},
        {"malformed", "<updates>", Failure::ListVendorMissing, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.list = c.list;
        // One fixture serves the three windows, so the records of the last one are cleared;
        // otherwise Steps() would still hold them.
        steps_.clear();
        reported.clear();
        dialogs.clear();
        ended = false;
        auto form = MakeForm(RunSteps());
        RunToEnd(*form);
        // Even a list with nothing newer leaves through Step::Error: NoUpdatesNeeded travels as a
        // failure code that is not reported.
        EXPECT_EQ(Steps(),
                  (std::vector<Step>{Step::LoadList, Step::ReadList, Step::Error, Step::Finish}));
        EXPECT_EQ(CodeOfStep(Step::Error), c.code);
        EXPECT_EQ(reported.size(), c.reported ? 1u : 0u);
    }
    // Every window sent both notifications and asked for the list once.
    EXPECT_EQ(Requests("/scripts/serverinfo.php"), 6u);
    EXPECT_EQ(Requests("/scripts/updatexmldata.php"), 3u);
}

TEST_F(CatalogueRunTest, WindowGoesOnToTheFirstUpdate) {
    server.list = List("<product><subid>1</subid><version>2.0.0.0</version></product>"
                       "<product><subid>2</subid><version>4.5</version></product>");
    auto form = MakeForm(RunSteps());
    RunToEnd(*form);
    const std::vector<Step> steps = Steps();
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps[2], Step::Start);
}

TEST_F(CatalogueRunTest, CheckPrintsTheOffersAndExitsWithItsCode) {
    server.list = List("<product><subid>2</subid><version>4.5</version>"
                       "<last-release>20261201</last-release>"
                       "<info-url>http://h/files/store-4.5.7z?x=1</info-url></product>"
                       "<product><subid>1</subid><version>1.0.0.0</version></product>");
    EXPECT_EQ(Check(), CheckExit::UpdatesOffered) << checkErr;
    EXPECT_EQ(checkOut, "2\tStore\t4.0.0.0\t4.5\t2026-12-01\tstore-4.5.7z\n");

    server.list = List("<product><subid>1</subid><version>1.0.0.0</version></product>");
    EXPECT_EQ(Check(), CheckExit::NothingOffered) << checkErr;
    EXPECT_EQ(checkOut, "");

    server.list = List("", "<servertypeid>2</servertypeid>");
    EXPECT_EQ(Check(), CheckExit::Failed);
    // rfind with position 0 can match at the start alone, so this tests a prefix.
    EXPECT_EQ(checkErr.rfind("renoval: 14: ", 0), 0u) << checkErr;

    server.list = "<updates>";
    EXPECT_EQ(Check(), CheckExit::Failed);
    EXPECT_NE(checkErr.find("102: "), std::string::npos) << checkErr;
    EXPECT_NE(checkErr.find("not well-formed"), std::string::npos) << checkErr;

    // Neither a notification nor a request to the server program.
    EXPECT_EQ(Requests("/scripts/serverinfo.php"), 0u);
    EXPECT_EQ(Requests("/scripts/updatexmldata.php"), 4u);
    EXPECT_EQ(ReadText(serverDir + "calls.txt"), "");

    // Creation stages fail as the window's do.
    WriteText(dir / "registry.ini", "");
    // With registry.ini emptied the path to the server is not found, and checkErr holds just that
    // code and its message.
    EXPECT_EQ(Check(), CheckExit::Failed);
    EXPECT_EQ(checkErr, "renoval: 1: Не е намерен пътя до сървъра!\n");
}

// Texts of the list reach the listing with their control characters
// escaped: an escape sequence or a carriage return cannot repaint the
// terminal, a tab cannot add a field.
TEST_F(CatalogueRunTest, CheckEscapesControlCharactersOfTheList) {
    server.list = List("<product><subid>2</subid><version>4.5.&#27;[2J&#13;x</version>"
                       "<last-release>20261201</last-release><info-url>http://h/files/"
                       "st&#9;ore&#27;]0;t&#7;.7z</info-url></product>");
    EXPECT_EQ(Check(), CheckExit::UpdatesOffered) << checkErr;
    // The references in the list stand for ESC, CR, TAB and BEL. The doubled backslashes make
    // their escapes plain text of four characters each, while the single \t are the real tabs
    // between the six fields.
    EXPECT_EQ(checkOut,
              "2\tStore\t4.0.0.0\t4.5.\\x1b[2J\\x0dx\t2026-12-01\tst\\x09ore\\x1b]0;t\\x07.7z\n");
}

// The check and the download only look: whether the list offers something,
// a package is refused or its download fails, the server program is never
// called, no run is journaled, nothing is reported and no notification is
// sent.
TEST_F(CatalogueRunTest, LookingLeavesTheServerProgramAndTheJournalAlone) {
    // The settings of SetUp again, with a cache folder added that lies inside the test's own
    // folder.
    WriteSettings("[Server]\nAddress=" + server.Base() +
                  "\nInstallationId=SITE-1\n[Catalogue]\nCipherKey=" + kKey +
                  "\nFormatVersions=3.0\n[Run]\nUnattended=yes\nDialogTimeout=1\n"
                  "[Download]\nCacheFolder=" +
                  (dir / "cache") + "\n");
    server.list = List("<product sha256=\"" + std::string(64, 'a') +
                       "\"><subid>2</subid><version>4.5</version>"
                       "<info-url>http://h/files/store-4.5.7z</info-url></product>");
    EXPECT_EQ(Check(), CheckExit::UpdatesOffered) << checkErr;
    const std::string package = dir / "package.7z";
    WriteText(package, "not an archive");
    const struct {
        const char* name;
        std::function<void(TRunHost&)> download;
        const char* failure;
    } cases[] = {
        {"package refused",
         [&package](TRunHost& host) {
             host.Run().PackageFile = package;
             host.PostStep(Step::Package);
         },
         "renoval: 301: "},
        {"download failed",
         [](TRunHost& host) { host.PostStep(Step::Error, Failure::DownloadFailed); },
         "renoval: 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRunSteps steps = RunSteps();
        steps.DownloadUpdate = c.download;
        std::ostringstream out, err;
        EXPECT_EQ(updaterun::RunDownload({dir / "app/renoval"}, steps, out, err, false),
                  CheckExit::Failed);
        // The refused package is tested by its code; the failed download gives 0 and an immediate
        // line end, and still exits as Failed.
        EXPECT_EQ(err.str().rfind(c.failure, 0), 0u) << err.str();
        EXPECT_EQ(out.str(), "");
    }
    EXPECT_EQ(ReadText(serverDir + "calls.txt"), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "journal"));
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(Requests("/scripts/serverinfo.php"), 0u);
}

} // namespace
