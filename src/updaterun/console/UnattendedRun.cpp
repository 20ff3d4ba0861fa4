/*
 * Runs one update from start to exit status without a window. Exec starts the step machine and
 * waits in a local event loop until the machine reports its end, then closes it and turns its
 * outcome into 0 or 1. The object is also the host handed to that machine: log entries and posted
 * steps go straight to it, while captions, messages and progress become text on the output stream.
 */
#include "updaterun/console/UnattendedRun.h"

#include "platform/Termination.h"
#include "updaterun/console/ConsoleRun.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace updaterun {

namespace {

constexpr std::int64_t kUnknownSizeStep = 10 * 1024 * 1024;

} // namespace

// Machine_ is built from Setup_.Steps, so Setup_ must stay declared before it. Out and Err are
// kept as references and must outlive the object.
TUnattendedRun::TUnattendedRun(TUnattendedSetup Setup, std::ostream& Out, std::ostream& Err,
                               bool Terminal)
    : Setup_(std::move(Setup)), out_(Out), err_(Err), terminal_(Terminal) {}

TUnattendedRun::~TUnattendedRun() {
    if (!closed_) Machine_.Close();
}

int TUnattendedRun::Exec() {
    Machine_.LoadSettings(true, "");
    if (Machine_.Prepare(Setup_.Args)) PostStep(Step::LoadList);
    // A run that ended during Prepare must skip the loop: RunEnded would have been emitted before
    // the connection, and nothing would quit the loop.
    if (!Machine_.Finished()) {
        QEventLoop loop;
        // Queued, so that a quit posted before exec begins still takes effect once the loop runs.
        QObject::connect(&Machine_, &TStepMachine::RunEnded, &loop, &QEventLoop::quit,
                         Qt::QueuedConnection);
        loop.exec();
    }
    EndProgress();
    // Set before Close, so the destructor does not close a second time even when this call throws.
    closed_ = true;
    Machine_.Close();
    if (!Machine_.Failed() && Machine_.Finished()) return 0;
    if (const auto code = Machine_.Outcome(); code && *code != Failure::NoUpdatesNeeded)
        err_ << FailureLine(*code, Run_.LastError) << '\n';
    else
        err_ << "renoval: the run was ended by a termination request\n";
    err_ << std::flush;
    return 1;
}

void TUnattendedRun::AddLog(const std::string& Text, bool Visible) {
    Machine_.AddLog(Text, Visible);
}

void TUnattendedRun::PostStep(Step Next, Failure Code) {
    Machine_.PostStep(Next, Code);
}

void TUnattendedRun::ProcessMessages() {
    QCoreApplication::processEvents();
    Machine_.AfterPump();
}

void TUnattendedRun::Line(const std::string& Text) {
    EndProgress();
    out_ << OutputLine(Text) << '\n' << std::flush;
}

void TUnattendedRun::EndProgress() {
    if (!progressShown_) return;
    out_ << '\n' << std::flush;
    progressShown_ = false;
}

void TUnattendedRun::ReportDownloadProgress(std::int64_t Total, std::int64_t Position, double Speed,
                                            int SecondsLeft) {
    const std::string text = DownloadProgressText(Total, Position, Speed, SecondsLeft);
    if (terminal_) {
        // The carriage return and the erase sequence clear the old line, so a shorter text leaves
        // no tail of a longer one.
        out_ << "\r\033[K" << text << std::flush;
        progressShown_ = true;
        return;
    }
    // Into a file or the journal: a line for every tenth of the package.
    const std::int64_t mark = Total > 0 ? Position * 10 / Total : Position / kUnknownSizeStep;
    // With Total 200, positions 40 to 59 all give mark 2 and write one line. The starting value -1
    // lets the first report through.
    if (mark == progressMark_) return;
    progressMark_ = mark;
    Line(text);
}

void TUnattendedRun::ReportDownloadResume(std::int64_t From) {
    Line(DownloadResumeText(From));
}

void TUnattendedRun::ShowInformation(const std::string& Text, int TimeoutSeconds) {
    // After a termination request even a handler set in Setup_.Steps is not called.
    if (platform::TerminationRequested()) return;
    if (Setup_.Steps.ShowInformation) return Setup_.Steps.ShowInformation(Text, TimeoutSeconds);
    // Nobody is there to answer: the text is written and the run goes on.
    Line(Text);
}

void TUnattendedRun::ShowErrorMessage(const std::string& Text, int TimeoutSeconds) {
    if (platform::TerminationRequested()) return;
    if (Setup_.Steps.ShowErrorMessage) return Setup_.Steps.ShowErrorMessage(Text, TimeoutSeconds);
    Line(Text);
}

void TUnattendedRun::ShowStepCaption(const std::string& Caption) {
    Line(Caption);
}

void TUnattendedRun::ShowLogLine(const std::string& LogLine) {
    Line(LogLine);
}

} // namespace updaterun
