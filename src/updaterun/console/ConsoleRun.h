#pragma once

// What "renoval --check" and "renoval --download" share: a host without
// widgets, the step machine with a look-only plan (the server program is not
// asked to quit, no notification is sent, nothing is put back or changed),
// and the one-line forms of an offer and of a failure.

#include "updaterun/console/CheckRun.h"
#include "updaterun/core/RunCodes.h"
#include "updaterun/core/RunHost.h"
#include "updaterun/core/RunSteps.h"
#include "updaterun/core/StepMachine.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace updaterun {

struct TCatalogue;
struct THeldBack;
struct TUpdateRow;

// A host without widgets: the log stays in memory, dialogs are not shown.
// The posted step goes to the machine it is attached to, else it is kept
// for the caller to follow. With Progress, the download's progress and
// resumes are shown on Err, one line overwritten.
class TConsoleHost : public TRunHost {
public:
    TConsoleHost(std::ostream& Err, bool Progress) : err_(Err), progress_(Progress) {}

    TRunState& Run() override { return run_; }
    void AddLog(const std::string& Text, bool) override { run_.LogLines.push_back(Text); }
    void PostStep(Step Next, Failure Code) override;
    void ProcessMessages() override;
    void ReportExtractProgress(bool, std::int64_t) override {}
    void ReportDownloadProgress(std::int64_t Total, std::int64_t Position, double Speed,
                                int SecondsLeft) override;
    void ReportDownloadResume(std::int64_t From) override;
    void ShowInformation(const std::string&, int) override {}
    void ShowErrorMessage(const std::string&, int) override {}

    // The step the last routine posted; nothing when it posted none.
    std::optional<std::pair<Step, Failure>> TakePosted();
    // Ends a progress line on Err, if one is shown.
    void EndProgress();
    // Steps and pumps from now on are the machine's (it outlives the host's
    // use).
    void Attach(TStepMachine& Machine) { machine_ = &Machine; }

private:
    TRunState run_;
    TStepMachine* machine_ = nullptr;
    std::optional<std::pair<Step, Failure>> posted_;
    std::ostream& err_;
    bool progress_;
    bool progressShown_ = false;
};

// One console run: its host, its step groups with the catalogue's hooks its
// own and no log file, the step machine with a look-only Plan, and the
// inventory closed when it ends.
class TConsoleRun {
public:
    TConsoleRun(TRunSteps RunSteps, TRunPlan Plan, std::ostream& Err, bool Progress);
    ~TConsoleRun();
    TConsoleRun(const TConsoleRun&) = delete;
    TConsoleRun& operator=(const TConsoleRun&) = delete;

    // Loads the settings (their problems as lines on Err), prepares the run
    // without touching the installation and runs the machine from
    // Step::LoadList to its end in this thread's event loop. Nothing after a
    // run without failure (for the offers only, Host.Run().memUpdate then
    // holds them); else the exit, its failure written on Err. The steps'
    // hooks may be changed before.
    std::optional<CheckExit> Exec(const std::vector<std::string>& Args);

    TConsoleHost Host;
    TRunSteps Steps;
    std::shared_ptr<TCatalogue> Catalogue;
    TStepMachine Machine;

private:
    std::ostream& err_;
};

// "renoval: CODE: message: LastError" (one line, control characters escaped).
std::string FailureLine(Failure Code, const std::string& LastError);

// FailureLine on Err; Failed.
CheckExit ConsoleFailure(TConsoleHost& Host, Failure Code, std::ostream& Err);

// An offer as one line: module type, module name, installed version,
// offered version, date (YYYY-MM-DD) and package file, separated by tabs.
std::string OfferLine(const TCatalogue& Catalogue, const TUpdateRow& Row);

// A product held back by its rollout share: its offer line, a tab and
// "held back: rollout N%".
std::string HeldBackLine(const THeldBack& Product);

} // namespace updaterun
