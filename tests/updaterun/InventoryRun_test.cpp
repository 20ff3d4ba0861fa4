// The inventory in the run: the window, and the updater program run
// unattended, on a test installation on the Firebird server on 127.0.0.1.
#include "FirebirdTestEnv.h"
#include "RenovalChild.h"
#include "RunFixture.h"
#include "TestInstallation.h"
#include "platform/IniFile.h"
#include "updaterun/steps/Inventory.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

using updaterun::Failure;
using updaterun::Step;
using updaterun::TRunHost;
using updaterun::TRunSteps;

namespace {

// The creation failures up to the inventory.
const Failure kCreationFailures[] = {
    Failure::NoServerPath,
    Failure::ServerMissing,
    Failure::ServerConfigMissing,
    Failure::SystemDatabaseMissing,
    Failure::SystemDatabaseNotFound,
    Failure::InventoryConfig,
    Failure::InventoryDatabaseNotFound,
    Failure::InventoryConnect,
    Failure::InventoryQuery,
};

std::string FileTexts(const std::filesystem::path& folder) {
    std::string text;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file()) text += ReadText(entry.path().string());
    return text;
}

} // namespace

// The fixture's folder becomes the installation: the same registry store,
// settings file and server folder.
class InventoryRun : public RunFixture {
public:
    void SetUp() override {
        RunFixture::SetUp();
        REQUIRE_FIREBIRD_SERVER();
        installation = std::make_unique<TestInstallation>(dir.path());
        ASSERT_EQ(installation->Registry(), dir / "registry.ini");
        ASSERT_EQ(installation->Config(), dir / "renoval.conf");
        ASSERT_EQ(installation->ServerDir(), serverDir);
    }

    std::unique_ptr<TestInstallation> installation;
};

// A refused login: the error step shows code 12's message and the server's
// text; the password is in no log line.
TEST_F(InventoryRun, WrongPasswordShowsTheServersError) {
    const std::string wrong = "wrong-" + fbtest::ServerPassword();
    platform::IniFile settings;
    ASSERT_TRUE(settings.Load(installation->Config()));
    settings.Write("Database", "Password", wrong);
    ASSERT_TRUE(settings.Save(installation->Config(), 0600));

    TRunSteps steps;
    updaterun::InstallInventory(steps);
    auto form = MakeForm(std::move(steps));
    RunToEnd(*form);
    EXPECT_EQ(Steps(), (std::vector<Step>{Step::Error, Step::Finish}));
    EXPECT_EQ(CodeOfStep(Step::Error), Failure::InventoryConnect);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, "error");
    const QString expected = "Възникнала е грешка при свързване със системната база!\nГрешка: ";
    EXPECT_TRUE(dialogs[0].text.startsWith(expected)) << dialogs[0].text.toStdString();
    EXPECT_TRUE(dialogs[0].text.contains("Your user name and password are not defined"))
        << dialogs[0].text.toStdString();
    EXPECT_TRUE(
        form->VisibleLog().join("\n").contains("Your user name and password are not defined"));
    EXPECT_EQ(form->Run().MainDatabase, "127.0.0.1:" + installation->MainDatabase());
    for (const std::string& line : form->Run().LogLines) {
        EXPECT_EQ(line.find(wrong), std::string::npos) << line;
        EXPECT_EQ(line.find(fbtest::ServerPassword()), std::string::npos) << line;
    }
}

// A good installation: the inventory is logged and the run goes on to the
// update list with memVers filled.
TEST_F(InventoryRun, InventoryLeadsToTheUpdateList) {
    TRunSteps steps;
    updaterun::InstallInventory(steps);
    size_t rowsAtList = 0;
    steps.LoadUpdateList = [&](TRunHost& host) {
        rowsAtList = host.Run().memVers.Rows.size();
        host.PostStep(Step::ReadList);
    };
    auto form = MakeForm(std::move(steps));
    RunToEnd(*form);
    EXPECT_EQ(Steps(),
              (std::vector<Step>{Step::LoadList, Step::ReadList, Step::Error, Step::Finish}));
    EXPECT_EQ(rowsAtList, 4u);
    const QStringList log = form->VisibleLog();
    EXPECT_TRUE(log.filter("Инсталирани бази: 4").size() == 1) << log.join("\n").toStdString();
    EXPECT_EQ(log.filter("Склад (2): Гама и синове АД [2026] версия 1.0.0.0").size(), 1);
}

// The updater program itself, unattended, on a fresh installation: it logs
// the inventory, gets past creation to the update list and ends by itself;
// the password shows nowhere in its output or its log files.
TEST_F(InventoryRun, UnattendedProgramReachesTheUpdateList) {
    // A copy of its own: one instance runs per program path.
    const std::string program = dir / "app/renoval";
    std::filesystem::copy_file(RENOVAL_PROGRAM, program,
                               std::filesystem::copy_options::overwrite_existing);
    QProcess process;
    process.setProcessEnvironment(RenovalEnvironment(*installation, dir.path()));
    process.setWorkingDirectory(QString::fromStdString(dir.path().string()));
    process.start(QString::fromStdString(program), {});
    ASSERT_TRUE(process.waitForStarted(10000));
    const bool finished = process.waitForFinished(90000);
    if (!finished) process.kill();
    ASSERT_TRUE(finished) << "the run did not end";
    const std::string out = process.readAllStandardOutput().toStdString();
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // No update server answers: the run gets as far as reading the update
    // list, finds it empty and fails there.
    EXPECT_EQ(process.exitCode(), 1) << err;
    EXPECT_NE(out.find(updaterun::FailureMessage(Failure::ListVendorMissing)), std::string::npos)
        << out;
    EXPECT_NE(out.find("] Инсталирани бази: 4\n"), std::string::npos) << out;
    for (const TestInstallation::Base& base : TestInstallation::kBases)
        EXPECT_NE(out.find(base.name), std::string::npos) << base.name;
    for (Failure code : kCreationFailures)
        EXPECT_EQ(out.find(updaterun::FailureMessage(code)), std::string::npos)
            << updaterun::Number(code) << "\n"
            << out;
    const std::string password = fbtest::ServerPassword();
    EXPECT_EQ(out.find(password), std::string::npos);
    EXPECT_EQ(err.find(password), std::string::npos);
    EXPECT_EQ(FileTexts(installation->LogDir()).find(password), std::string::npos);
    // It never had anything to install: the server program was left alone.
    EXPECT_EQ(ReadText(serverDir + "calls.txt"), "");
}
