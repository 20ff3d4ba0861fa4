#pragma once

// The window of the update run. Creating it prepares the run (paths, the
// server program, the client library, the module inventory); showing it posts
// the first step. The steps run in the step machine (StepMachine.h), whose
// pumps keep the window painted and answering. The finish step ends the
// application, and destroying the window starts the server program again.
//
// The window owns the run's data (TRunState) and is the host of the steps
// and of the machine (TRunHost): they see the run, the log, the step message
// and the dialogs, never the widgets.

#include "updaterun/core/RunHost.h"
#include "updaterun/core/RunSteps.h"
#include "updaterun/core/StepMachine.h"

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
    void ShowStepCaption(const std::string& Caption) override;
    void ShowLogLine(const std::string& Line) override;
    void ShowWorkEnded() override;
    void ReportUpdateStart() override { ResumedFrom_ = -1; }

    // Lines of richInfo, newest first.
    QStringList VisibleLog() const;
    bool LogBusy() const { return Machine_.LogBusy(); }
    bool MarqueeRunning() const;
    // Whether a failure ended the run (not: a successful run, or one that
    // found nothing to do).
    bool Failed() const { return Machine_.Failed(); }
    // Whether the run reached its end (the finish step).
    bool Finished() const { return Machine_.Finished(); }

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
    void showEvent(QShowEvent* Event) override; // CMShowingChanged

private:
    void BuildWindow();
    void FormCreate();
    void ApplySettings();
    void StopMarquee();

    TUpdateFormSetup Setup_;
    TRunState Run_;
    TStepMachine Machine_{*this, Setup_.Steps};

    bool StartPending_ = false;
    // Where the current package's download last resumed (-1: it has not).
    std::int64_t ResumedFrom_ = -1;
    std::int64_t ProgressMax_ = 100;
};

} // namespace updaterun
