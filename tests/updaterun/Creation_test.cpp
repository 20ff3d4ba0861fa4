/*
 * Checks what happens while the run's window is being created and how a failure there comes out
 * later. The settings, registry.ini and the server folder are prepared first, because creation
 * reads them; RunToEnd then drives the steps, and Steps(), dialogs and Run() show the result. A
 * failure found during creation is posted as Step::Error, followed by Step::Finish. Tests that
 * read calls.txt wait a little first, so that a server program that was started has time to write
 * to it.
 */
#include "RunFixture.h"

#include "platform/RegistryStore.h"
#include "startup/InstanceChannel.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <functional>

using updaterun::Failure;
using updaterun::Step;
using updaterun::TRunHost;
using updaterun::TRunSteps;
using updaterun::TUpdateForm;

namespace {

// Error dialogs are compared with this block to its last space, after which there is no line
// break; the telephone and Skype lines carry no value.
const QString kSupportBlock = "интернет адрес: www.veltarin.example\n"
                              "e-mail: support@veltarin.example\n"
                              "телефон: \n"
                              "Skype потребител: ";

QString ErrorDialogText(const char* message) {
    return QString::fromUtf8(message) +
           "\nМоля обърнете се към екипа за поддръжка на програмата!\n" + kSupportBlock;
}

} // namespace

TEST_F(RunFixture, WindowAsDesigned) {
    auto form = MakeForm();
    EXPECT_EQ(form->windowTitle(), "Автоматична актуализация");
    EXPECT_EQ(form->size(), QSize(400, 300));
    EXPECT_EQ(form->minimumSize(), QSize(375, 250));
    EXPECT_EQ(form->labBottom->text(), "Моля изчакайте докато актуализирането приключи...");
    EXPECT_EQ(form->Label1->text(), "Моля не стартирайте сървъра!");
    EXPECT_TRUE(form->Label1->font().bold());
    EXPECT_EQ(form->Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(form->labUpdateInfo->font().bold());
    EXPECT_TRUE(form->MarqueeRunning());
    EXPECT_EQ(form->ProgressBar->maximum(), 100);
    EXPECT_EQ(form->ProgressBar->value(), 100);
    EXPECT_TRUE(form->richInfo->isReadOnly());
    EXPECT_EQ(form->VisibleLog().size(), 1);
    EXPECT_TRUE(form->VisibleLog()[0].endsWith("] Стартиране на актуализиращия модул"));
}

// The failures of creation: the window still comes up, Step::Error shows the
// failure, Step::Finish ends the run.
TEST_F(RunFixture, CreationFailuresAreReportedByTheErrorStep) {
    // prepare runs on a fresh fixture before the form is made. serverFound is compared with
    // whether Run().ServerExe was set, which shows how far creation got.
    struct Case {
        const char* name;
        std::function<void(RunFixture&)> prepare;
        Failure code;
        const char* message;
        bool serverFound; // asked to quit and started again
    };
    // A missing client library or archiver gives the code and text of a missing server program and
    // leaves ServerExe empty too. The configuration and the database path fail later, when the
    // server program is already known.
    const Case cases[] = {
        {"no server path", [](RunFixture&) {}, Failure::NoServerPath,
         "Не е намерен пътя до сървъра!", false},
        {"no server program", [](RunFixture& f) { f.InstallServer(false); }, Failure::ServerMissing,
         "Не е намерен сървъра!", false},
        {"no client library",
         [](RunFixture& f) {
             f.InstallServer();
             f.WriteSettings("[Platform]\nClientLibrary=libnowhere-fbclient.so.9\n");
         },
         Failure::ServerMissing, "Не е намерен сървъра!", false},
        {"no archiver",
         [](RunFixture& f) {
             f.InstallServer();
             f.WriteSettings("[Platform]\nArchivers=no-such-7zip\n");
         },
         Failure::ServerMissing, "Не е намерен сървъра!", false},
        {"no server configuration", [](RunFixture& f) { f.InstallServer(true, false); },
         Failure::ServerConfigMissing, "Не е намерена конфигурацията на сървъра!", true},
        {"no database path", [](RunFixture& f) { f.InstallServer(true, true, ""); },
         Failure::SystemDatabaseMissing, "Системната база липсва!", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest calls SetUp and TearDown once for a whole test, so the loop calls them itself
        // to give each case a clean folder. What the fixture recorded is cleared by hand as well.
        TearDown();
        serverStarts = 0;
        dialogs.clear();
        steps_.clear();
        ended = false;
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        SetUp();
        c.prepare(*this);
        bool reported = false;
        TRunSteps steps;
        steps.SendErrorReport = [&](TRunHost&, Failure code, const std::string&) {
            reported = code == c.code;
        };
        {
            // The inner block destroys the form before calls.txt is read, so closing the window is
            // covered by that check as well.
            auto form = MakeForm(std::move(steps));
            EXPECT_EQ(form->Run().ServerExe.empty(), !c.serverFound);
            RunToEnd(*form);
            EXPECT_EQ(Steps(), (std::vector<Step>{Step::Error, Step::Finish}));
            EXPECT_EQ(CodeOfStep(Step::Error), c.code);
            EXPECT_TRUE(reported);
            ASSERT_EQ(dialogs.size(), 1u);
            EXPECT_EQ(dialogs[0].kind, "error");
            EXPECT_EQ(dialogs[0].text, ErrorDialogText(c.message));
            EXPECT_EQ(dialogs[0].timeout, 0);
            EXPECT_EQ(form->labUpdateInfo->text(), "Актуализирането е завършено");
            EXPECT_FALSE(form->MarqueeRunning());
            EXPECT_TRUE(form->labBottom->isHidden());
            // Index 0 held the start line when the window came up and holds the failure now, so do
            // not take it for the oldest line.
            EXPECT_TRUE(form->VisibleLog()[0].contains(QString::fromUtf8(c.message)));
        }
        // A run that fails before it has anything to install never stops
        // the server program.
        QThread::msleep(200);
        EXPECT_EQ(ReadText(serverDir + "calls.txt"), "");
    }
}

TEST_F(RunFixture, SuccessfulCreationPreparesTheRun) {
    InstallServer(true, true, "data/main.fdb");
    WriteSettings(
        "[Server]\nAddress=https://upd.example.org\nInstallationId=INST-1\nServerType=2\n");
    int inventoryCalls = 0;
    TRunSteps steps;
    // The step runs inside MakeForm, so the count is 1 before any step is posted. By then the
    // relative path from the server's configuration has been joined to the server folder and
    // memVers is open for rows.
    steps.OpenInventory = [&](TRunHost& form) {
        ++inventoryCalls;
        EXPECT_EQ(form.Run().SystemDatabasePath, serverDir + "data/main.fdb");
        EXPECT_TRUE(form.Run().memVers.IsOpen());
        return Failure::None;
    };
    auto form = MakeForm(std::move(steps));
    EXPECT_EQ(inventoryCalls, 1);
    EXPECT_EQ(form->Run().ServerDir, serverDir);
    EXPECT_EQ(form->Run().ServerExe, serverDir + "vxserver");
    EXPECT_EQ(form->Run().ServerIni, serverDir + "vxserver.ini");
    EXPECT_EQ(form->Run().UpdateDir, serverDir + "update/");
    EXPECT_EQ(form->Run().AppDir, dir / "app/");
    EXPECT_EQ(form->Run().InstallationId, "INST-1");
    EXPECT_TRUE(form->Run().ServerType2);
    EXPECT_EQ(form->Run().OwnVersion, "0.1.0.0");
    EXPECT_EQ(form->Run().ListURL, "https://upd.example.org/scripts/updatexmldata.php"
                                   "?serverclsid=INST-1&renovalver=0.1.0.0");
    EXPECT_FALSE(form->Run().ClientLibrary.empty());
    EXPECT_FALSE(form->Run().ArchiveLibrary.empty());
    // The installed client library is Firebird 3.
    EXPECT_EQ(form->Run().ServerVersion, engine::st_FireBird_2x);
    // This program's folder is written under the maker's key.
    platform::RegistryStore store(dir / "registry.ini");
    EXPECT_EQ(
        store.ReadString(platform::RegRoot::LocalMachine, "SOFTWARE\\Veltarin", "InstallPath13"),
        dir / "app/");
    // Nothing is posted before the window shows, and the server program is
    // left alone until there is something to install.
    Settle();
    EXPECT_TRUE(Steps().empty());
    form.reset();
    QThread::msleep(200);
    EXPECT_EQ(ReadText(serverDir + "calls.txt"), "");
}

TEST_F(RunFixture, SystemDatabasePathAgainstTheServerFolder) {
    struct Case {
        std::string ini;
        std::string path;
    };
    // A path is joined to the server folder only if it is relative and names no host.
    // localhost:main has no slash, so the colon is enough to keep it as it is.
    const Case cases[] = {
        {"main.fdb", serverDir + "main.fdb"},
        {"data/main.fdb", serverDir + "data/main.fdb"},
        {"/srv/db/main.fdb", "/srv/db/main.fdb"},
        {"dbhost:/srv/db/main.fdb", "dbhost:/srv/db/main.fdb"},
        {"localhost:main", "localhost:main"},
        {"dbhost@C:\\db\\main.fdb", "dbhost@C:\\db\\main.fdb"},
    };
    for (const Case& c : cases) {
        InstallServer(true, true, c.ini);
        EXPECT_EQ(MakeForm()->Run().SystemDatabasePath, c.path) << c.ini;
    }
}

// A step of the creation that fails, by its code or by an exception: the run
// posts the error with that stage's code, shows its dialog and ends.
struct CreationFailureCase {
    const char* name;
    std::function<void(TRunSteps&)> failStep;
    Failure code;
    std::string lastError;
    QString dialogStart;
};

// GoogleTest finds this by its name and the argument's type and prints the case's name on a
// failure; without it the object would appear as raw bytes.
void PrintTo(const CreationFailureCase& c, std::ostream* os) {
    *os << c.name;
}

// RunFixture already brings the GoogleTest base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class CreationFailure : public RunFixture,
                        public ::testing::WithParamInterface<CreationFailureCase> {};

TEST_P(CreationFailure, StopsWithItsStage) {
    const CreationFailureCase& c = GetParam();
    InstallServer();
    TRunSteps steps;
    c.failStep(steps);
    auto form = MakeForm(std::move(steps));
    RunToEnd(*form);
    EXPECT_EQ(Steps(), (std::vector<Step>{Step::Error, Step::Finish}));
    EXPECT_EQ(CodeOfStep(Step::Error), c.code);
    EXPECT_EQ(form->Run().LastError, c.lastError);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0].text.startsWith(c.dialogStart)) << dialogs[0].text.toStdString();
    form.reset();
    QThread::msleep(200);
    EXPECT_EQ(ReadText(serverDir + "calls.txt"), "");
}

// The case names become part of the test names, so they may hold only letters, digits and
// underscores and must differ from each other.
INSTANTIATE_TEST_SUITE_P(
    RunFixture, CreationFailure,
    ::testing::Values(
        CreationFailureCase{
            "InventoryFailure",
            [](TRunSteps& steps) {
                steps.OpenInventory = [](TRunHost& form) {
                    // A step that returns a code leaves its own text in LastError, which then goes
                    // into the dialog.
                    form.Run().LastError = "Грешка: unavailable database";
                    return Failure::InventoryConnect;
                };
            },
            Failure::InventoryConnect, "Грешка: unavailable database",
            "Възникнала е грешка при свързване със системната база!\nГрешка: unavailable "
            "database\n"},
        CreationFailureCase{"ExceptionDuringCreation",
                            [](TRunSteps& steps) {
                                steps.SendServerNotifications = [](TRunHost&) {
                                    // The exception's text reaches LastError with the word for
                                    // error in front, and the code is SystemDatabaseNotFound, that
                                    // of the stage in which the notifications are sent.
                                    throw std::runtime_error("no network");
                                };
                            },
                            Failure::SystemDatabaseNotFound, "Грешка: no network",
                            "Системната база не може да бъде намерена!\nГрешка: no network\n"}),
    [](const ::testing::TestParamInfo<CreationFailureCase>& info) { return info.param.name; });

TEST_F(RunFixture, ServerFolderCopiesOfTheLibrariesWin) {
    InstallServer();
    // Neither file is a working library or archiver, so presence alone decides the choice.
    WriteText(serverDir + "libfbclient.so", "not really a library");
    WriteText(serverDir + "7zz", "#!/bin/sh\n");
    auto form = MakeForm();
    EXPECT_EQ(form->Run().ClientLibrary, serverDir + "libfbclient.so");
    EXPECT_EQ(form->Run().ArchiveLibrary, serverDir + "7zz");
    // A client library that does not load gives the oldest server version.
    EXPECT_EQ(form->Run().ServerVersion, engine::st_FireBird_1x);
    form.reset();
}

TEST_F(RunFixture, UpdateFileFromTheCommandLine) {
    WriteText(dir / "app/inapp.vxr", "x");
    WriteText(dir / "cwd/incwd.vxr", "x");
    // The working folder belongs to the whole process, so it is kept here and put back at the end;
    // otherwise later tests would go on in this test's folder.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir / "cwd");
    struct Case {
        std::string param;
        std::string file;
    };
    // A bare name is looked for beside the program and in the working folder, and the full path
    // comes back. A name found in neither gives an empty UpdateFile.
    const Case cases[] = {
        {"inapp.vxr", dir / "app/inapp.vxr"},
        {"incwd.vxr", dir / "cwd/incwd.vxr"},
        {dir / "cwd/incwd.vxr", dir / "cwd/incwd.vxr"},
        {"missing.vxr", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeForm({}, {c.param})->Run().UpdateFile, c.file) << c.param;
    std::filesystem::current_path(cwd);
}

TEST_F(RunFixture, SettingsProblemsAreLoggedAndSecretsAreNot) {
    // The word never is no number, so DialogTimeout earns one visible line. The mode 0644 set
    // below lets other users read the file and earns another.
    WriteSettings("[Database]\nPassword=TopSecret1\n[Package]\nPassword=U2VjcmV0Mg==\n"
                  "[Run]\nDialogTimeout=never\n");
    ::chmod((dir / "renoval.conf").c_str(), 0644);
    auto form = MakeForm();
    const QStringList visible = form->VisibleLog();
    EXPECT_TRUE(visible.filter("е достъпен за други потребители (права 0644)").size() == 1)
        << visible.join("|").toStdString();
    EXPECT_TRUE(visible.filter("Невалидна стойност на Run/DialogTimeout").size() == 1);
    EXPECT_EQ(form->Run().Settings.DatabasePassword, "TopSecret1");
    for (const std::string& line : form->Run().LogLines) {
        EXPECT_EQ(line.find("TopSecret1"), std::string::npos);
        EXPECT_EQ(line.find("U2VjcmV0Mg=="), std::string::npos);
    }

    ::unsetenv("RENOVAL_CONFIG");
    ::setenv("RENOVAL_CONFIG", (dir / "missing.conf").c_str(), 1);
    // RENOVAL_CONFIG names the settings file and has to be set before this form is made. A file
    // that is not there gives one visible line and default values.
    auto defaults = MakeForm();
    EXPECT_EQ(defaults->VisibleLog().filter("Няма файл с настройки").size(), 1);
    EXPECT_EQ(defaults->Run().Settings.ServerAddress, "");
}

// Without an update server's address and without a local UPDATE.XML there is
// no list to be had: creation fails with 605 before the server program is
// asked anything, and no built-in host is asked either. A local list is
// enough to go on.
TEST_F(RunFixture, NoListAddressAndNoLocalListFailBeforeTheServerProgramIsTouched) {
    InstallServer();
    WriteText(dir / "renoval.conf", "[Server]\nAddress=\n");
    TRunSteps steps;
    int notified = 0;
    steps.SendServerNotifications = [&](TRunHost&) { ++notified; };
    {
        auto form = MakeForm(steps);
        EXPECT_TRUE(form->Run().ServerExe.empty());
        EXPECT_TRUE(form->Run().ListURL.empty());
        RunToEnd(*form);
        EXPECT_EQ(CodeOfStep(Step::Error), Failure::ListAddressMissing);
        EXPECT_NE(form->Run().LastError.find("[Server] Address"), std::string::npos);
    }
    QThread::msleep(200);
    EXPECT_EQ(ReadText(serverDir + "calls.txt"), "");
    EXPECT_EQ(notified, 0);

    WriteText(dir / "app/UPDATE.XML", "<update/>");
    auto local = MakeForm(steps);
    // The local file lets creation go on to the server program although ListURL stays empty; with
    // no address no notification is sent either.
    EXPECT_FALSE(local->Run().ServerExe.empty());
    EXPECT_TRUE(local->Run().ListURL.empty());
    EXPECT_EQ(notified, 0);
    local.reset();
    // Nothing was installed: the server program was never asked to quit.
    QThread::msleep(200);
    EXPECT_EQ(ReadText(serverDir + "calls.txt"), "");
}

TEST_F(RunFixture, AnotherStartBringsTheWindowToTheFront) {
    // The process id keeps test runs going on at the same time off each other's channel.
    const std::string name = "renoval-form-test-" + std::to_string(::getpid());
    startup::TInstanceChannel channel(name);
    ASSERT_TRUE(channel.Listening());
    updaterun::TUpdateFormSetup setup;
    setup.Args = {dir / "app/renoval"};
    // No server is installed here, so creation fails; this empty handler takes the place of the
    // error dialog.
    setup.Steps.ShowErrorMessage = [](const std::string&, int) {};
    TUpdateForm form(std::move(setup));
    // As the program connects them.
    QObject::connect(&channel, &startup::TInstanceChannel::MessageReceived, &form,
                     [&form](int Msg, int, int) {
                         if (Msg == startup::WM_INSTANCE_MESSAGE) form.ComeToFront();
                     });
    // Minimised and then hidden, so that ComeToFront has two states to undo.
    form.showMinimized();
    Settle();
    form.hide();
    ASSERT_FALSE(form.isVisible());
    // wParam 1 ("quit") is not followed: the window only comes to the front.
    ASSERT_TRUE(startup::SendInstanceMessage(name, startup::WM_INSTANCE_MESSAGE, 1, 0));
    // The message arrives through the event loop, so the loop below runs it in short turns and
    // gives up after five seconds.
    const QDeadlineTimer deadline(5000);
    while (!form.isVisible() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isMinimized());
}

// [Engine] ServerVersion forces the schema engine's statement level; a value
// that names no level is one visible line and the chosen level stays.
TEST_F(RunFixture, TheSettingsCanForceTheStatementLevel) {
    InstallServer();
    // A level is accepted with or without st_ in front. The last name is unknown, so the 2x level
    // chosen from the client library stays.
    const std::pair<const char*, engine::TIBSQLServerVersionType> cases[] = {
        {"st_FireBird_3x", engine::st_FireBird_3x},
        {"FireBird_15", engine::st_FireBird_15},
        {"no such level", engine::st_FireBird_2x},
    };
    for (auto [value, level] : cases) {
        SCOPED_TRACE(value);
        WriteSettings(std::string("[Engine]\nServerVersion=") + value + "\n");
        auto form = MakeForm();
        EXPECT_EQ(form->Run().ServerVersion, level);
        // The level doubles as the mark of the unknown name: the line is expected just where 2x
        // is. A valid case for 2x would need a field of its own.
        EXPECT_EQ(form->VisibleLog().filter("Engine/ServerVersion").size(),
                  level == engine::st_FireBird_2x ? 1 : 0);
    }
}
