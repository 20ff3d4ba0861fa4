// How a run stops and starts the server program: before anything changes,
// and again as soon as the last change is made, before the closing dialog
// waits for anyone.
#include "RunFixture.h"

#include "updaterun/core/FailureMessages.h"

#include <QProcess>
#include <csignal>
#include <cstdlib>
#include <tuple>

using updaterun::Failure;
using updaterun::Step;
using updaterun::TRunHost;
using updaterun::TRunSteps;
using updaterun::TUpdateRow;

namespace {

TUpdateRow Update(int id) {
    TUpdateRow row;
    row.RecID = id;
    row.fID = id;
    row.fSubID = 1;
    row.fName = "Module";
    row.fVersion = "2.0.0.0";
    return row;
}

// A run that offers one update whose database step ends with Outcome.
TRunSteps OneUpdate(Step Outcome) {
    TRunSteps steps;
    steps.ReadUpdateList = [](TRunHost& host) {
        host.Run().memUpdate.Append(Update(1));
        host.PostStep(Step::Start);
    };
    steps.UpdateDatabases = [Outcome](TRunHost& host) {
        host.PostStep(Outcome, Outcome == Step::Error ? Failure::MetadataScript : Failure::None);
    };
    return steps;
}

} // namespace

// The closing dialog of a successful and of a failed run, and the
// information that nothing is to be done, each find the server program
// started again (the site is not locked out while a dialog waits), and it is
// started once.
TEST_F(RunFixture, TheServerProgramIsBackBeforeTheClosingDialog) {
    InstallServer();
    const struct {
        const char* name;
        std::function<TRunSteps()> steps;
    } cases[] = {
        {"success", [] { return OneUpdate(Step::Done); }},
        {"failure", [] { return OneUpdate(Step::Error); }},
        {"nothing to do", [] { return TRunSteps{}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(serverDir + "calls.txt");
        ended = false;
        std::vector<std::string> seenByDialog;
        TRunSteps steps = c.steps();
        const auto dialog = [this, &seenByDialog](const std::string&, int) {
            seenByDialog.push_back(ServerCalls(2));
        };
        steps.ShowInformation = dialog;
        steps.ShowErrorMessage = dialog;
        {
            auto form = MakeForm(std::move(steps));
            RunToEnd(*form);
        }
        // A run with nothing to install leaves the server program alone.
        const std::string expected =
            std::string(c.name) == "nothing to do" ? "" : "quit\nstart min\n";
        ASSERT_FALSE(seenByDialog.empty());
        for (const std::string& calls : seenByDialog)
            EXPECT_EQ(calls, expected);
        EXPECT_EQ(ServerCalls(3), expected);
        serverStarts = 0;
    }
}

// A server program that takes its time to quit is waited for until its
// process is gone, [Server] StopSeconds at most; one that does not go in
// time fails the run before the package step changes anything. The stand-in
// serves until it is asked to quit, then takes Delay seconds to end.
TEST_F(RunFixture, TheFirstChangeWaitsUntilTheServerProgramIsGone) {
    const struct {
        const char* name;
        int delay;
        const char* stopSeconds;
        std::vector<Step> steps;
        bool packageStep;
    } cases[] = {
        {"quits in 2 s",
         2,
         "10",
         {Step::LoadList, Step::ReadList, Step::Start, Step::Download, Step::Package,
          Step::Databases, Step::Done, Step::Finish},
         true},
        {"still running after 1 s",
         30,
         "1",
         {Step::LoadList, Step::ReadList, Step::Start, Step::Download, Step::Package, Step::Error,
          Step::Finish},
         false},
    };
    InstallServer();
    const std::string server = serverDir + "vxserver";
    WriteText(server, "#!/bin/sh\nd=$(dirname \"$0\")\necho \"$*\" >> \"$d/calls.txt\"\n"
                      "case \"$1\" in\n"
                      "serve) while [ ! -f \"$d/quit.flag\" ]; do sleep 0.1; done\n"
                      "  rm -f \"$d/quit.flag\"; sleep \"$(cat \"$d/delay\")\" ;;\n"
                      "quit) touch \"$d/quit.flag\" ;;\n"
                      "esac\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(std::string("[Server]\nStopSeconds=") + c.stopSeconds + "\n");
        WriteText(serverDir + "delay", std::to_string(c.delay));
        qint64 pid = 0;
        ASSERT_TRUE(QProcess::startDetached(QString::fromStdString(server), {"serve"},
                                            QString::fromStdString(serverDir), &pid));
        QThread::msleep(200);
        ASSERT_TRUE(updaterun::ProgramRunning(server));
        steps_.clear();
        ended = false;
        dialogs.clear();
        bool packageStep = false;
        bool runningAtPackage = true;
        TRunSteps steps = OneUpdate(Step::Done);
        steps.ProcessPackage = [&](TRunHost& host) {
            packageStep = true;
            runningAtPackage = updaterun::ProgramRunning(server);
            host.PostStep(Step::Databases);
        };
        {
            auto form = MakeForm(std::move(steps));
            RunToEnd(*form);
        }
        EXPECT_EQ(Steps(), c.steps);
        EXPECT_EQ(packageStep, c.packageStep);
        if (c.packageStep) {
            EXPECT_FALSE(runningAtPackage);
        } else {
            EXPECT_EQ(CodeOfStep(Step::Error), Failure::ServerMissing);
            ASSERT_FALSE(dialogs.empty());
            EXPECT_TRUE(dialogs.back().text.contains("is still running 1 s after it was asked "
                                                     "to quit"))
                << dialogs.back().text.toStdString();
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
        std::filesystem::remove(serverDir + "calls.txt");
    }
}

// With [Server] Unit the run stops and starts the unit through systemctl and
// never calls the program itself. No systemd runs on the test machines: a
// stand-in systemctl on PATH records its arguments and answers "is-active"
// from a list of states, one per call.
TEST_F(RunFixture, AServerUnitIsStoppedAndStartedThroughSystemctl) {
    const struct {
        const char* name;
        int stopExit;       // exit status of "systemctl stop"
        const char* states; // answers of "is-active", one per line
        std::vector<Step> steps;
        Failure code;
        const char* calls; // systemctl's calls, one per line
    } cases[] = {
        {"stops at once",
         0,
         "inactive\n",
         {Step::LoadList, Step::ReadList, Step::Start, Step::Download, Step::Package,
          Step::Databases, Step::Done, Step::Finish},
         Failure::None,
         "stop -- vxserver.service\nis-active -- vxserver.service\nstart -- vxserver.service\n"},
        {"waits while it deactivates",
         0,
         "deactivating\ndeactivating\nfailed\n",
         {Step::LoadList, Step::ReadList, Step::Start, Step::Download, Step::Package,
          Step::Databases, Step::Done, Step::Finish},
         Failure::None,
         "stop -- vxserver.service\nis-active -- vxserver.service\nis-active -- "
         "vxserver.service\nis-active -- vxserver.service\nstart -- vxserver.service\n"},
        {"cannot be stopped: nothing changes",
         5,
         "active\n",
         {Step::LoadList, Step::ReadList, Step::Start, Step::Download, Step::Package, Step::Error,
          Step::Finish},
         Failure::ServerMissing,
         "stop -- vxserver.service\nstart -- vxserver.service\n"},
    };
    InstallServer();
    WriteSettings("[Server]\nUnit=vxserver.service\n");
    const std::string bin = dir / "bin";
    std::filesystem::create_directories(bin);
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (bin + ":" + path).c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(bin + "/states", c.states);
        std::filesystem::remove(bin + "/calls");
        WriteText(bin + "/systemctl",
                  "#!/bin/sh\nd=$(dirname \"$0\")\necho \"$*\" >> \"$d/calls\"\n"
                  "case \"$1\" in\n"
                  "stop) [ " +
                      std::to_string(c.stopExit) +
                      " = 0 ] || { echo 'Job for vxserver.service failed.' >&2; exit " +
                      std::to_string(c.stopExit) +
                      "; } ;;\n"
                      "is-active) s=$(head -n1 \"$d/states\"); [ $(wc -l < \"$d/states\") -gt 1 ] "
                      "&& sed -i 1d \"$d/states\"; echo \"$s\"; [ \"$s\" = active ] ;;\n"
                      "esac\n");
        ::chmod((bin + "/systemctl").c_str(), 0755);
        steps_.clear();
        ended = false;
        dialogs.clear();
        {
            auto form = MakeForm(OneUpdate(Step::Done));
            serverStarts = 0;
            RunToEnd(*form);
        }
        EXPECT_EQ(Steps(), c.steps);
        if (c.code != Failure::None) {
            EXPECT_EQ(CodeOfStep(Step::Error), c.code);
            ASSERT_FALSE(dialogs.empty());
            EXPECT_TRUE(dialogs.back().text.contains(
                "systemctl stop vxserver.service failed: Job for vxserver.service failed."))
                << dialogs.back().text.toStdString();
        }
        EXPECT_EQ(ReadText(bin + "/calls"), c.calls);
        EXPECT_FALSE(std::filesystem::exists(serverDir + "calls.txt"));
    }
    ::setenv("PATH", path.c_str(), 1);
}

// Databases passed over and still behind at the end of a successful run are
// counted and named in the closing dialog, the success report and the log's
// last line; one the run's next update brought up is not.
TEST_F(RunFixture, ASuccessNamesTheDatabasesLeftBehind) {
    InstallServer();
    std::vector<std::string> reports;
    TRunSteps steps;
    steps.ReadUpdateList = [](TRunHost& host) {
        auto& run = host.Run();
        for (const auto& [name, ver, directory] :
             {std::tuple{"Old", "1.0.0.0", "old.fdb"}, std::tuple{"Mid", "1.5.0.0", "mid.fdb"}}) {
            updaterun::TVersRow row;
            row.Name = name;
            row.Year = 2026;
            row.ModuleType = 1;
            row.Ver1 = ver;
            row.Directory = directory;
            run.memVers.Rows.push_back(row);
        }
        run.memUpdate.Append(Update(1));
        run.memUpdate.Append(Update(2));
        host.PostStep(Step::Start);
    };
    // The first update passes both over; the second brings "Mid" up.
    int update = 0;
    steps.UpdateDatabases = [&update](TRunHost& host) {
        auto& run = host.Run();
        if (++update == 1) {
            run.PassedOver.push_back({1, "old.fdb", "2.0.0.0"});
            run.PassedOver.push_back({1, "mid.fdb", "2.0.0.0"});
        } else {
            run.memVers.Rows[1].Ver1 = "2.0.0.0";
        }
        host.PostStep(Step::Done);
    };
    steps.SendRemoteLog = [&reports](TRunHost&, const std::string& text) {
        reports.push_back(text);
    };
    {
        auto form = MakeForm(std::move(steps));
        RunToEnd(*form);
        EXPECT_FALSE(form->Failed());
        EXPECT_EQ(form->Run().LogLines.back().substr(form->Run().LogLines.back().find(' ') + 1),
                  "update success; passed over 1: Old [2026] 1.0.0.0");
    }
    EXPECT_EQ(reports,
              std::vector<std::string>{"update success; passed over 1: Old [2026] 1.0.0.0"});
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs.back().text.toStdString(),
              "Актуализирането завърши успешно!\nПропуснати бази (1), останали на старата си "
              "версия: Old [2026] 1.0.0.0");
}
