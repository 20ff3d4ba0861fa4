// One update run through the window and through the unattended console run,
// on the same installation (stand-in server program, stand-in update server,
// reporting and the log file): both hosts of the step machine give the same
// steps, codes, log file, reports, dialogs and server-program calls.
#include "RunFixture.h"

#include "UpdateServer.h"
#include "updaterun/console/UnattendedRun.h"
#include "updaterun/log/RunLogFile.h"
#include "updaterun/steps/RemoteReport.h"

#include <fmt/format.h>
#include <sstream>

using updaterun::Failure;
using updaterun::Step;
using updaterun::TRunHost;
using updaterun::TRunSteps;

namespace {

// What a run left behind, for comparing one host's run with the other's.
struct Outcome {
    int exit = -1;
    std::vector<std::pair<Step, Failure>> steps;
    std::vector<std::string> log;     // the log file, without the times
    std::vector<std::string> reports; // path (and a report's head) of each request
    std::vector<std::string> dialogs;
    std::string serverCalls;

    bool operator==(const Outcome&) const = default;
};

std::vector<std::string> UntimedLines(const std::string& Text) {
    std::vector<std::string> lines;
    std::istringstream in(Text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.starts_with("[") ? line.substr(line.find("] ") + 2) : line);
    return lines;
}

} // namespace

class RunHosts : public RunFixture {
protected:
    // The run's steps: the update list offers one update, whose database
    // step ends with Databases (Failure::None: success).
    TRunSteps Steps(Failure Databases) {
        TRunSteps steps;
        updaterun::InstallReporting(steps);
        steps.ReadUpdateList = [](TRunHost& host) {
            updaterun::TUpdateRow row;
            row.RecID = row.fID = 1;
            row.fSubID = 1;
            row.fName = "Module";
            row.fVersion = "2.0.0.0";
            host.Run().memUpdate.Append(row);
            host.PostStep(Step::Start);
        };
        steps.UpdateDatabases = [Databases](TRunHost& host) {
            if (Databases == Failure::None) return host.PostStep(Step::Done);
            host.Run().LastError = updaterun::ErrorText("the statement failed");
            host.PostStep(Step::Error, Databases);
        };
        steps.ShowInformation = [this](const std::string& text, int) {
            dialogs.push_back({"info", Shown(text), 0});
        };
        steps.ShowErrorMessage = [this](const std::string& text, int) {
            dialogs.push_back({"error", Shown(text), 0});
        };
        return steps;
    }

    // A fresh installation state and update server for the next run.
    void Reset() {
        std::filesystem::remove_all(dir / "logs");
        std::filesystem::remove_all(dir / "journal");
        std::filesystem::remove(serverDir + "calls.txt");
        dialogs.clear();
        steps_.clear();
        ended = false;
        server.reset();
        server = std::make_unique<UpdateServer>(dir / "data");
        WriteSettings("[Server]\nAddress=" + server->Url() +
                      "\nReportAddress=reports@veltarin.example\n[Run]\nLogFolder=" + dir / "logs" +
                      "\n");
    }

    Outcome Collect(int exit) {
        Outcome outcome;
        outcome.exit = exit;
        outcome.steps = steps_;
        const std::vector<std::string> files = updaterun::RunLogFiles(dir / "logs");
        EXPECT_EQ(files.size(), 1u);
        if (!files.empty()) outcome.log = UntimedLines(ReadText(files[0]));
        for (const UpdateServer::Request& request : server->Requests()) {
            std::string entry = request.path;
            if (request.form.count("body"))
                entry +=
                    " " + request.form.at("body").substr(0, request.form.at("body").find("\r\n"));
            outcome.reports.push_back(entry);
        }
        for (const Dialog& dialog : dialogs)
            outcome.dialogs.push_back(dialog.kind + ": " + dialog.text.toStdString());
        outcome.serverCalls = ServerCalls(2);
        return outcome;
    }

    std::unique_ptr<UpdateServer> server;
};

TEST_F(RunHosts, TheWindowAndTheUnattendedRunDoTheSame) {
    WriteText(dir / "data/UPDATE.XML", "<update/>");
    InstallServer();
    const struct Case {
        const char* name;
        Failure databases;
        int exit;
        const char* lastLog;
    } cases[] = {
        {"success", Failure::None, 0, "update success"},
        {"the database step fails", Failure::MetadataScript, 1, "update failed err:406"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Through the window.
        Reset();
        Outcome window;
        {
            auto form = MakeForm(Steps(c.databases));
            RunToEnd(*form);
            const int exit = form->Failed() || !form->Finished() ? 1 : 0;
            form.reset();
            window = Collect(exit);
        }
        // Through the unattended run.
        Reset();
        std::ostringstream out, err;
        Outcome unattended;
        {
            updaterun::TUnattendedSetup setup;
            setup.Args = {dir / "app/renoval"};
            setup.Steps = Steps(c.databases);
            updaterun::TUnattendedRun run(std::move(setup), out, err, false);
            QObject::connect(&run.Machine(), &updaterun::TStepMachine::StepStarted,
                             [this](Step step, Failure code) {
                                 steps_.push_back({step, code});
                             });
            const int exit = run.Exec();
            unattended = Collect(exit);
        }

        EXPECT_EQ(window.exit, c.exit);
        EXPECT_EQ(window.steps, unattended.steps);
        EXPECT_EQ(window.log, unattended.log);
        ASSERT_FALSE(window.log.empty());
        EXPECT_EQ(window.log.back(), c.lastLog);
        EXPECT_EQ(window.reports, unattended.reports);
        EXPECT_EQ(window.dialogs, unattended.dialogs);
        EXPECT_EQ(window.serverCalls, "quit\nstart min\n");
        EXPECT_EQ(window, unattended);

        // What the window would show is on the output; a failure is on the
        // error stream with its code.
        EXPECT_NE(out.str().find("\nАктуализиране на базите\n"), std::string::npos) << out.str();
        EXPECT_EQ(out.str().find('\033'), std::string::npos);
        if (c.exit == 0)
            EXPECT_EQ(err.str(), "");
        else
            EXPECT_TRUE(
                err.str().starts_with(fmt::format("renoval: {}: ", updaterun::Number(c.databases))))
                << err.str();
    }
}
