#pragma once

// The run as a chain of step messages. Preparing it reads the settings and
// prepares the run (paths, the server program, the client library, the
// module inventory); then each step is one step message handled by the
// machine, which calls the step's routine; the routine posts exactly one
// further step (or the error step with a failure code). Steps never nest: a
// step message that arrives while a routine runs (its pumps keep the host
// answering) waits until that routine has returned. The finish step ends the
// run, and closing the machine starts the server program again.
//
// The machine sees its host (TRunHost) and the run's data, nothing else:
// the window and the unattended console run are two hosts of it. Its step
// messages are events of its own, so any Qt event loop (QCoreApplication
// will do) carries them.

#include "updaterun/core/RunHost.h"
#include "updaterun/core/RunSteps.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace updaterun {

// How far a run goes. A look-only plan enters at Step::LoadList without
// the start that stops the server program and puts back what an
// interrupted run left, and changes nothing: no package or database step,
// no journal, no report, no call of the server program, no dialog.
enum class TRunPlan : int {
    // The whole update.
    WholeRun = 0,
    // The catalogue only: the run ends once the offers are read.
    Offers = 1,
    // The catalogue and each offer's package: the package step is the
    // host's own (keeping the package), and the run ends after the last.
    OffersAndDownloads = 2,
};

class TStepMachine : public QObject {
    Q_OBJECT
public:
    // Host and Steps outlive the machine.
    TStepMachine(TRunHost& Host, const TRunSteps& Steps, TRunPlan Plan = TRunPlan::WholeRun);

    // Creation of the run, first half: the first log line and the settings
    // (their problems as log lines). With Unattended the run goes on without
    // questions whatever the settings say, and UnattendedNote (when not
    // empty) is logged.
    void LoadSettings(bool Unattended, const std::string& UnattendedNote);
    // Second half: the installation, the server program asked to quit (not
    // by a look-only plan) and the inventory. False, with the error step
    // posted, when a stage failed.
    bool Prepare(const std::vector<std::string>& Args);
    // FormDestroy: frees the run's buffers and starts the server program
    // again (after the whole run).
    void Close();

    // The host's log routine, step message and message pump (see TRunHost).
    void AddLog(const std::string& Text, bool Visible);
    void PostStep(Step Next, Failure Code);
    // What follows one pass of the pump: a termination request stops the
    // work of the step here.
    void AfterPump();

    bool LogBusy() const { return LogBusy_; }
    // Whether a failure ended the run (not: a successful run, or one that
    // found nothing to do).
    bool Failed() const { return Failed_; }
    // Whether the run reached its end (the finish step).
    bool Finished() const { return Finished_; }
    // The failure code the error step showed; none after a run without one.
    std::optional<Failure> Outcome() const { return Outcome_; }

signals:
    // A step message is being handled (before its routine runs).
    void StepStarted(updaterun::Step Step, updaterun::Failure Code);
    // The finish step ended the run.
    void RunEnded();

protected:
    bool event(QEvent* Event) override;

private:
    void WMUpdateStep(Step Current, Failure Code);
    void NoteTermination();
    void RunStepRoutine(Step Current, Failure Code);
    void EndRun();

    // Step routines.
    bool WithServerStopped(const std::function<void()>& Work);
    void LoadUpdateList();
    void ReadUpdateList();
    void StartUpdate();
    void DownloadUpdate();
    void ProcessPackage();
    void UpdateDatabases();
    void UpdateDone();
    void ReportFailure(Failure Code);
    void FinishRun();
    void ReleasePackage();
    bool LooksOnly() const { return Plan_ != TRunPlan::WholeRun; }
    void LookOnlyDone();

    TRunHost& Host_;
    TRunState& Run_;
    const TRunSteps& Steps_;
    const TRunPlan Plan_;

    bool LogBusy_ = false;
    bool Failed_ = false;
    std::optional<Failure> Outcome_;
    bool Finished_ = false;
    bool TerminationNoted_ = false;
    // The run has made its last change (the last update is done).
    bool ChangesDone_ = false;
    // What the outcome line adds: databases passed over, a server program
    // that could not be started again.
    std::string OutcomeNotes_;
    // The step routine being run: a work step that has not posted its next
    // step yet stops at the pump on a termination request.
    struct TStepFrame {
        bool Stoppable = false;
        bool Posted = false;
    };
    TStepFrame Frame_;
    // Whether a step routine is running, and the step messages its pumps
    // delivered meanwhile, posted again once it has returned.
    bool InStep_ = false;
    std::vector<std::pair<Step, Failure>> Deferred_;
};

} // namespace updaterun
