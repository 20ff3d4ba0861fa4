#pragma once

// The window of the update run. Creating it prepares the run (paths, the
// server program, the client library, the module inventory); showing it posts
// the first step. Each step is one step message handled by WMUpdateStep,
// which calls the step's routine; the routine posts exactly one further step
// (or the error step with a failure code). Steps never nest: a step message
// that arrives while a routine runs (its pumps keep the window painted and
// answering) waits until that routine has returned. The finish step ends the
// application, and destroying the window starts the server program again.
//
// The window owns the run's data (TRunState) and is the host of the steps
// (TRunHost): the steps see the run, the log, the step message and the
// dialogs, never the widgets.

#include "updaterun/RunHost.h"
#include "updaterun/RunSteps.h"

#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace support {
class TGradientPanel;
}

namespace updaterun {

struct TUpdateFormSetup {
    // The command line, element 0 the full path of this program.
    std::vector<std::string> Args;
    // No display: the run goes on offscreen and unattended whatever the
    // settings say.
    bool Headless = false;
    TRunSteps Steps;
};

class TUpdateForm : public QWidget, public TRunHost {
    Q_OBJECT
public:
    explicit TUpdateForm(TUpdateFormSetup Setup, QWidget* Parent = nullptr);
    ~TUpdateForm() override; // FormDestroy

    // Components of the window, in their order of declaration.
    support::TGradientPanel* XiPanel4 = nullptr;
    QLabel* labUpdateInfo = nullptr;
    QLabel* labBottom = nullptr;
    QProgressBar* Progress = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPlainTextEdit* richInfo = nullptr;

    // The host of the steps.
    TRunState& Run() override { return Run_; }
    const TRunState& Run() const { return Run_; }
    void AddLog(const std::string& Text, bool Visible) override;
    void PostStep(Step Next, Failure Code = Failure::None) override;
    void ProcessMessages() override;
    void ReportExtractProgress(bool IsTotal, std::int64_t Value) override;
    void ReportDownloadProgress(std::int64_t Total, std::int64_t Position, double Speed,
                                int SecondsLeft) override;
    void ReportDownloadResume(std::int64_t From) override;
    void ShowInformation(const std::string& Text, int TimeoutSeconds) override;
    void ShowErrorMessage(const std::string& Text, int TimeoutSeconds) override;

    // Lines of richInfo, newest first.
    QStringList VisibleLog() const;
    bool LogBusy() const { return LogBusy_; }
    bool MarqueeRunning() const;
    // Whether a failure ended the run (not: a successful run, or one that
    // found nothing to do).
    bool Failed() const { return Failed_; }
    // Whether the run reached its end (the finish step).
    bool Finished() const { return Finished_; }

    // Another start of this program asked for the window: it comes to the
    // front (a "quit" request is not followed while a run is going on).
    void ComeToFront();

    // A termination request arrived (the process's signal handler has
    // recorded it already): open dialogs close. The step at work fails at
    // its next pump, child program or transfer check, a step that starts
    // from now on fails at once, no dialog is shown and no report is sent;
    // the error and finish steps end the run as after any failure, and
    // destroying the window starts the server program again.
    void Terminate(int Signal);

signals:
    // A step message is being handled (before its routine runs).
    void StepStarted(updaterun::Step Step, updaterun::Failure Code);
    // The finish step ended the run: the application should quit.
    void ApplicationEnd();

protected:
    bool event(QEvent* Event) override;
    void showEvent(QShowEvent* Event) override; // CMShowingChanged

private:
    void BuildWindow();
    void FormCreate();
    void ApplySettings();

    void WMUpdateStep(Step Current, Failure Code);
    void NoteTermination();
    void RunStepRoutine(Step Current, Failure Code);
    void StopMarquee();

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

    TUpdateFormSetup Setup_;
    TRunState Run_;

    bool StartPending_ = false;
    // Where the current package's download last resumed (-1: it has not).
    std::int64_t ResumedFrom_ = -1;
    bool LogBusy_ = false;
    bool Failed_ = false;
    // The failure code the error step showed; none after a run without one.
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
    std::int64_t ProgressMax_ = 100;
};

} // namespace updaterun
