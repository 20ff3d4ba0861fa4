#pragma once

// "renoval --unattended": a whole update run without a window, for a service
// or a script. The same step machine, steps, codes, log file, report and
// server-program handling as the window's run; what the window shows (the
// step's caption, the visible log, the download's progress, the dialogs'
// texts) is written on standard output as lines, and no dialog waits for an
// answer. Progress is one rewritten line only when the output is a terminal.

#include "updaterun/core/RunHost.h"
#include "updaterun/core/RunSteps.h"
#include "updaterun/core/StepMachine.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace updaterun {

struct TUnattendedSetup {
    // The command line, element 0 the full path of this program (an update
    // file may follow).
    std::vector<std::string> Args;
    TRunSteps Steps;
};

class TUnattendedRun : public TRunHost {
public:
    // Out gets what the window would show; Err the failure that ended the
    // run. Terminal: Out is a terminal (the progress line is rewritten).
    TUnattendedRun(TUnattendedSetup Setup, std::ostream& Out, std::ostream& Err, bool Terminal);
    ~TUnattendedRun() override;
    TUnattendedRun(const TUnattendedRun&) = delete;
    TUnattendedRun& operator=(const TUnattendedRun&) = delete;

    // Prepares and runs the whole update in a Qt event loop (a
    // QCoreApplication must exist) and starts the server program again.
    // Exit 0 after a successful update or when nothing was needed; 1 after
    // a failure, its code and text on Err.
    int Exec();

    TStepMachine& Machine() { return Machine_; }

    TRunState& Run() override { return Run_; }
    void AddLog(const std::string& Text, bool Visible) override;
    void PostStep(Step Next, Failure Code = Failure::None) override;
    void ProcessMessages() override;
    void ReportExtractProgress(bool, std::int64_t) override {}
    void ReportDownloadProgress(std::int64_t Total, std::int64_t Position, double Speed,
                                int SecondsLeft) override;
    void ReportDownloadResume(std::int64_t From) override;
    void ShowInformation(const std::string& Text, int TimeoutSeconds) override;
    void ShowErrorMessage(const std::string& Text, int TimeoutSeconds) override;
    void ShowStepCaption(const std::string& Caption) override;
    void ShowLogLine(const std::string& Line) override;
    void ReportUpdateStart() override { progressMark_ = -1; }

private:
    // One line on Out, after a progress line being rewritten is ended.
    void Line(const std::string& Text);
    void EndProgress();

    TUnattendedSetup Setup_;
    TRunState Run_;
    TStepMachine Machine_{*this, Setup_.Steps};
    std::ostream& out_;
    std::ostream& err_;
    bool terminal_;
    bool progressShown_ = false;
    // The last tenth (or, of an unknown size, the last 10 MB) of the download
    // written as a line; -1: none yet.
    std::int64_t progressMark_ = -1;
    bool closed_ = false;
};

} // namespace updaterun
