// The updater program itself, started as a child process: single instance,
// "quit", "regonly" and the association written at start.
#include "startup/CheckPrevious.h"

#include "TempDir.h"

#include <QDir>

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A copy of the program in a folder of the test's own (a hard link where the
// file system allows), with its own registry store and settings. The window's
// run fails at once (no server folder) and its error dialog stays up for a
// minute, so a started instance keeps running until the test ends it.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = Install("a");
        // A runtime folder of the test's own.
        fs::create_directories(runDir);
        fs::permissions(runDir, fs::perms::owner_all, fs::perm_options::replace);
        // The run's log files stay in the test's folder; reports go nowhere.
        WriteText(dir / "renoval.conf", "[Server]\nAddress=http://127.0.0.1:1/\n"
                                        "[Run]\nUnattended=yes\nDialogTimeout=60\nLogFolder=" +
                                            dir / "logs" + "\n");
    }

    // Instances end in order on SIGTERM, like on a normal end.
    void TearDown() override {
        for (auto& process : running) {
            if (process->state() == QProcess::NotRunning) continue;
            process->terminate();
            EXPECT_TRUE(process->waitForFinished(10000));
            EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        }
        // The lock files of the test's program copies are in its runtime
        // folder and go with it.
    }

    std::string Install(const std::string& folder) {
        const std::string target = dir / (folder + "/renoval");
        fs::create_directories(fs::path(target).parent_path());
        std::error_code ec;
        fs::create_hard_link(RENOVAL_PROGRAM, target, ec);
        if (ec) fs::copy_file(RENOVAL_PROGRAM, target, ec);
        installed.push_back(target);
        return target;
    }

    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VELTARIN_REGISTRY", QString::fromStdString(dir / "registry.ini"));
        env.insert("RENOVAL_CONFIG", QString::fromStdString(dir / "renoval.conf"));
        env.insert("XDG_DATA_HOME", QString::fromStdString(dir / "data"));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir / "config"));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runDir));
        return env;
    }

    // Runs the program to its end; its exit code, or -1 when it did not end
    // within the time.
    int RunToEnd(const std::string& exe, const QStringList& args, int ms = 15000) {
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.start(QString::fromStdString(exe), args);
        if (!process.waitForFinished(ms)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

    // Starts an instance and waits until its window was created (it writes
    // its folder into the registry store then).
    QProcess* StartInstance(const std::string& exe) {
        running.push_back(std::make_unique<QProcess>());
        QProcess* process = running.back().get();
        process->setProcessEnvironment(Environment());
        process->start(QString::fromStdString(exe), {});
        EXPECT_TRUE(process->waitForStarted());
        const std::string value = "InstallPath13=\"" + fs::path(exe).parent_path().string() + "/\"";
        const QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired() &&
               ReadText(dir / "registry.ini").find(value) == std::string::npos)
            QThread::msleep(20);
        EXPECT_NE(ReadText(dir / "registry.ini").find(value), std::string::npos);
        EXPECT_EQ(process->state(), QProcess::Running);
        return process;
    }

    TempDir dir;
    const std::string runDir = dir / "run";
    std::string program;
    std::vector<std::unique_ptr<QProcess>> running;
    std::vector<std::string> installed;
};

} // namespace

TEST_F(ProgramTest, RegonlyInAnyFormRegistersAndEndsWithoutAWindow) {
    for (const char* form : {"regonly", "-regonly", "/REGONLY", "RegOnly"}) {
        SCOPED_TRACE(form);
        fs::remove(dir / "registry.ini");
        EXPECT_EQ(RunToEnd(program, {form}), 0);
        const std::string store = ReadText(dir / "registry.ini");
        EXPECT_NE(store.find("@=\"\\\"" + program + "\\\" %1\""), std::string::npos) << store;
        EXPECT_EQ(store.find("InstallPath13"), std::string::npos) << "a window was created";
    }
    EXPECT_NE(ReadText(dir / "data/applications/veltarin-renoval.desktop").find(program),
              std::string::npos);
}

// A misspelt switch ends with the usage before anything happens: no window,
// no registration, no check.
TEST_F(ProgramTest, UnknownArgumentsEndWithTheUsage) {
    for (const QStringList& args : {QStringList{"--downlaod"}, QStringList{"--check", "--x"},
                                    QStringList{"quit", "regonyl"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.start(QString::fromStdString(program), args);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 2);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(err.startsWith("renoval: unknown argument \"" + args.last() + "\""))
            << err.toStdString();
        EXPECT_TRUE(err.contains("Usage: renoval")) << err.toStdString();
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    }
    EXPECT_FALSE(fs::exists(dir / "registry.ini")) << "nothing was registered";
}

TEST_F(ProgramTest, QuitWithNothingRunningEndsAtOnce) {
    EXPECT_EQ(RunToEnd(program, {"quit"}, 5000), 0);
    EXPECT_EQ(RunToEnd(program, {"/QUIT"}, 5000), 0);
    EXPECT_FALSE(fs::exists(dir / "registry.ini")) << "nothing is registered";
}

TEST_F(ProgramTest, ARegisteredAssociationIsLeftAlone) {
    const std::string other = "[HKEY_CLASSES_ROOT\\.vxr]\n@=\"Veltarin.Renoval\"\n"
                              "[HKEY_CLASSES_ROOT\\Veltarin.Renoval\\shell\\open\\command]\n"
                              "@=\"\\\"/elsewhere/renoval\\\" %1\"\n";
    WriteText(dir / "registry.ini", other);
    StartInstance(program);
    const std::string store = ReadText(dir / "registry.ini");
    EXPECT_EQ(store.substr(0, other.size()), other);
    EXPECT_EQ(store.find(program + "\\\" %1"), std::string::npos);
}

TEST_F(ProgramTest, ASecondStartEndsAndLeavesTheRegistryAlone) {
    QProcess* first = StartInstance(program);
    // Without an association the second start would register one.
    WriteText(dir / "registry.ini", "");
    EXPECT_EQ(RunToEnd(program, {}, 10000), 0);
    EXPECT_EQ(RunToEnd(program, {"quit"}, 10000), 0);
    EXPECT_EQ(RunToEnd(program, {"regonly"}, 10000), 0);
    EXPECT_EQ(ReadText(dir / "registry.ini"), "");
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ProgramTest, AKilledInstanceDoesNotKeepLaterStartsOut) {
    QProcess* first = StartInstance(program);
    first->kill(); // SIGKILL: no clean-up of any kind
    ASSERT_TRUE(first->waitForFinished(5000));
    fs::remove(dir / "registry.ini");
    QProcess* second = StartInstance(program);
    EXPECT_EQ(second->state(), QProcess::Running);
    // And that one is in charge again.
    EXPECT_EQ(RunToEnd(program, {}, 10000), 0);
    EXPECT_EQ(second->state(), QProcess::Running);
}

TEST_F(ProgramTest, CopiesInDifferentFoldersRunSideBySide) {
    const std::string copy = Install("b");
    QProcess* a = StartInstance(program);
    QProcess* b = StartInstance(copy);
    EXPECT_EQ(a->state(), QProcess::Running);
    EXPECT_EQ(b->state(), QProcess::Running);
}

// A run asks the server program to quit only when it has something to
// install: one killed, or stopped by a termination request, before that
// leaves a running server program alone, and the next start is not kept out
// by what the killed one left.
TEST_F(ProgramTest, ARunStoppedBeforeItsFirstChangeLeavesTheServerProgramAlone) {
    const std::string server = dir / "server/";
    WriteText(server + "vxserver",
              "#!/bin/sh\ncd \"$(dirname \"$0\")\"\necho \"$*\" >> calls.txt\n");
    ::chmod((server + "vxserver").c_str(), 0755);
    WriteText(server + "vxserver.ini", "[Database]\nPath=main.fdb\n");
    const std::string registry =
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltarin]\nInstallPath0=" + server + "\n";
    WriteText(dir / "registry.ini", registry);
    QProcess* first = StartInstance(program);
    first->kill();
    ASSERT_TRUE(first->waitForFinished(5000));
    WriteText(dir / "registry.ini", registry);
    QProcess* second = StartInstance(program);
    second->terminate();
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(ReadText(server + "calls.txt"), "");
}

// A slot file that another user made and holds (made here as root and
// handed to nobody) does not pass for a running instance: the start fails
// with a message instead of ending quietly with success, and so does a check.
TEST_F(ProgramTest, ASlotOfAnotherUserFailsTheStart) {
    const std::string slot = runDir + "/" + startup::InstanceSectionName(program) + ".slot0";
    const int fd = ::open(slot.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fchown(fd, 65534, 65534), 0);
    ASSERT_EQ(::flock(fd, LOCK_SH | LOCK_NB), 0);
    for (const QStringList& args : {QStringList{}, QStringList{"--check"}}) {
        SCOPED_TRACE(args.join(" ").toStdString());
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.start(QString::fromStdString(program), args);
        ASSERT_TRUE(process.waitForFinished(15000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1);
        const std::string err = process.readAllStandardError().toStdString();
        EXPECT_NE(err.find("renoval: "), std::string::npos) << err;
        EXPECT_NE(err.find(slot + " belongs to another user"), std::string::npos) << err;
    }
    EXPECT_EQ(ReadText(dir / "registry.ini").find("InstallPath13"), std::string::npos)
        << "a window was created";
    ::close(fd);
}

// --help and --version answer without a window; a run's exit status says
// whether it failed; without a display the run goes on offscreen and
// unattended by itself.
TEST_F(ProgramTest, InformationSwitchesExitStatusAndNoDisplay) {
    QProcess version;
    version.start(QString::fromStdString(program), {"--version"});
    ASSERT_TRUE(version.waitForFinished(5000));
    EXPECT_EQ(version.exitCode(), 0);
    EXPECT_TRUE(version.readAllStandardOutput().startsWith("renoval "));

    QProcess help;
    help.start(QString::fromStdString(program), {"--help"});
    ASSERT_TRUE(help.waitForFinished(5000));
    EXPECT_EQ(help.exitCode(), 0);
    const QByteArray usage = help.readAllStandardOutput();
    for (const char* word : {"regonly", "quit", "--check", "UPDATEFILE"})
        EXPECT_TRUE(usage.contains(word)) << word;
    EXPECT_FALSE(fs::exists(dir / "registry.ini")) << "no window was created";

    // The settings ask for dialogs to wait; without a display nobody answers,
    // and no server folder is known, so the run fails.
    WriteText(dir / "renoval.conf", "[Run]\nUnattended=no\nDialogTimeout=1\n");
    QProcess run;
    QProcessEnvironment env = Environment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    run.setProcessEnvironment(env);
    run.start(QString::fromStdString(program), {});
    ASSERT_TRUE(run.waitForFinished(20000)) << "the run waited for an answer";
    EXPECT_EQ(run.exitCode(), 1);
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    EXPECT_TRUE(out.contains("Няма дисплей")) << out.toStdString();
    EXPECT_TRUE(out.contains("Не е намерен пътя до сървъра!")) << out.toStdString();
}

// A run of the same installation in progress under another user (its
// single-instance record is in that user's runtime folder, so this start
// does not see it) holds the installation's lock: this start ends with a
// failure before the server program is asked anything, and so does a check.
TEST_F(ProgramTest, AnUpdateOfTheInstallationInProgressKeepsEveryOtherStartOut) {
    const std::string server = dir / "server/";
    WriteText(server + "vxserver",
              "#!/bin/sh\ncd \"$(dirname \"$0\")\"\necho \"$*\" >> calls.txt\n");
    ::chmod((server + "vxserver").c_str(), 0755);
    WriteText(server + "vxserver.ini", "[Database]\nPath=main.fdb\n");
    WriteText(dir / "registry.ini",
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltarin]\nInstallPath0=" + server + "\n");
    // The other run's lock.
    const int held = ::open((server + ".renoval.lock").c_str(), O_RDONLY | O_CREAT, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(RunToEnd(program, {}), 1);
    EXPECT_EQ(RunToEnd(program, {"--check"}), 1);
    // An undo of a run is kept out too, before it reads the journal.
    QProcess restore;
    restore.setProcessEnvironment(Environment());
    restore.start(QString::fromStdString(program), {"--restore", "1", "--yes"});
    ASSERT_TRUE(restore.waitForFinished(15000));
    EXPECT_EQ(restore.exitCode(), 1);
    const QString err = QString::fromUtf8(restore.readAllStandardError());
    EXPECT_TRUE(err.contains("is updating the installation")) << err.toStdString();
    EXPECT_FALSE(fs::exists(server + "calls.txt"));
    ::close(held);
}

// A settings file or registry store that is there but cannot be read (a
// FIFO would hang the read, a folder is no file) ends the program with 1
// before it does anything: no window, nothing written to the store.
TEST_F(ProgramTest, SettingsOrRegistryThatCannotBeReadEndTheProgramFirst) {
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(dir / "folder.conf");
    const struct {
        const char* name;
        const char* variable;
        std::string value;
    } cases[] = {
        {"registry store is a FIFO", "VELTARIN_REGISTRY", fifo},
        {"settings are a FIFO", "RENOVAL_CONFIG", fifo},
        {"settings are a folder", "RENOVAL_CONFIG", dir / "folder.conf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QStringList& args : {QStringList{}, QStringList{"--check"}}) {
            QProcess process;
            QProcessEnvironment env = Environment();
            env.insert(c.variable, QString::fromStdString(c.value));
            process.setProcessEnvironment(env);
            process.start(QString::fromStdString(program), args);
            if (!process.waitForFinished(15000)) {
                process.kill();
                process.waitForFinished();
                ADD_FAILURE() << "still running";
                continue;
            }
            EXPECT_EQ(process.exitCode(), 1);
            EXPECT_TRUE(process.readAllStandardError().contains("nothing was done"));
        }
        EXPECT_FALSE(fs::exists(dir / "registry.ini"));
    }
}
