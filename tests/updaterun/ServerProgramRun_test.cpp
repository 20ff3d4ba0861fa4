// How a run stops and starts the server program: before anything changes,
// and again as soon as the last change is made, before the closing dialog
// waits for anyone.
#include "RunFixture.h"

#include "updaterun/FailureMessages.h"

#include <cstdlib>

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
        ASSERT_FALSE(seenByDialog.empty());
        for (const std::string& calls : seenByDialog)
            EXPECT_EQ(calls, "quit\nstart min\n");
        EXPECT_EQ(ServerCalls(3), "quit\nstart min\n");
        serverStarts = 0;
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
         {Step::Error, Step::Finish},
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
