#pragma once

// What a step of the run may use: the run's data, the log, the step
// message, the message pump, the progress bars and the dialogs. The window
// and the unattended console run implement it; tests use a plain host
// without a window. A step never sees a widget.

#include "updaterun/core/RunCodes.h"
#include "updaterun/core/RunState.h"

#include <cstdint>
#include <string>

namespace updaterun {

class TRunHost {
public:
    virtual ~TRunHost() = default;

    virtual TRunState& Run() = 0;

    // The log routine: one line "[time] text" into the run's log, and on top
    // of the visible log when Visible. Invisible lines are stage markers.
    virtual void AddLog(const std::string& Text, bool Visible) = 0;
    // Posts the next step message; a step routine posts exactly one.
    virtual void PostStep(Step Next, Failure Code = Failure::None) = 0;
    // One pass of the message pump. During a step that has not posted its
    // next step yet it throws platform::TerminationError once termination
    // was requested, which fails the step like any other exception.
    virtual void ProcessMessages() = 0;

    // The extraction bar: its maximum when IsTotal, else its position.
    virtual void ReportExtractProgress(bool IsTotal, std::int64_t Value) = 0;
    // The download of the current package: bytes so far of Total (0 when
    // unknown), the speed in KB/s and the estimated seconds left (-1: unknown).
    virtual void ReportDownloadProgress(std::int64_t Total, std::int64_t Position, double Speed,
                                        int SecondsLeft) = 0;
    // The download of the current package resumes after From bytes.
    virtual void ReportDownloadResume(std::int64_t From) = 0;

    // The dialogs of the run (UTF-8, CR LF line breaks); a countdown of
    // TimeoutSeconds closes them by themselves (0: none, unless unattended).
    virtual void ShowInformation(const std::string& Text, int TimeoutSeconds) = 0;
    virtual void ShowErrorMessage(const std::string& Text, int TimeoutSeconds) = 0;

    // What the host shows of the run besides; a host without a face leaves
    // them out. The caption of the step at work:
    virtual void ShowStepCaption(const std::string& /*Caption*/) {}
    // a visible log line ("[time] text"), once the log has it:
    virtual void ShowLogLine(const std::string& /*Line*/) {}
    // the run's work is over (the progress stops, the request to wait goes):
    virtual void ShowWorkEnded() {}
    // a new update begins (its download has not resumed yet).
    virtual void ReportUpdateStart() {}
};

// Format("%s: %s", ["Грешка", Message]): the LastError text of an exception.
std::string ErrorText(const std::string& Message);

// The line that tells a download resumes after From bytes (the log's and
// the window's).
std::string DownloadResumeText(std::int64_t From);

// How far the download of the current package is (the window's bottom line).
std::string DownloadProgressText(std::int64_t Total, std::int64_t Position, double Speed,
                                 int SecondsLeft);

// A line for standard output: control characters escaped, the further lines
// of a many-line text indented.
std::string OutputLine(const std::string& Text);

} // namespace updaterun
