// The step machine: creation of the run, the step message handler with its
// deferral and termination, and the log routine.
#include "updaterun/core/StepMachine.h"

#include "platform/Termination.h"
#include "support/PrintableText.h"
#include "updaterun/core/RunLocale.h"
#include "updaterun/core/RunPreparation.h"
#include "updaterun/core/RunSummary.h"
#include "updaterun/core/ServerProgram.h"
#include "updaterun/core/UpdateStep.h"

#include <QCoreApplication>
#include <exception>
#include <fmt/format.h>

namespace updaterun {

std::string ErrorText(const std::string& Message) {
    return fmt::format("{}: {}", "Грешка", Message);
}

std::string DownloadResumeText(std::int64_t From) {
    return fmt::format("Продължаване на изтеглянето от {} байта", From);
}

std::string DownloadProgressText(std::int64_t Total, std::int64_t Position, double Speed,
                                 int SecondsLeft) {
    std::string text = Total > 0
                           ? fmt::format("Изтеглени {} от {} KB", Position / 1024, Total / 1024)
                           : fmt::format("Изтеглени {} KB", Position / 1024);
    if (Speed > 0) text += fmt::format(", {:.0f} KB/s", Speed);
    if (SecondsLeft >= 0) text += fmt::format(", остават {} s", SecondsLeft);
    return text;
}

std::string OutputLine(const std::string& Text) {
    // Control characters of outside texts are escaped, and the further lines
    // of a many-line text are indented: no text can pass for a line of its own.
    return support::PrintableText(Text, {"\n  ", true});
}

namespace {

constexpr int kWaitPasses = 11;
constexpr int kPumpsPerPass = 1000;

// Clears a flag on every way out of a scope.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
};

// The code an exception of a step routine fails the run with: the step's
// base (stage 0), or none for the steps that have no codes of their own.
Failure ExceptionFailure(Step Current) {
    switch (Current) {
    case Step::LoadList:
        return StageFailure(FailureBase::LoadList, 0);
    case Step::ReadList:
        return StageFailure(FailureBase::ReadList, 0);
    case Step::Package:
        return StageFailure(FailureBase::Package, 0);
    case Step::Databases:
        return StageFailure(FailureBase::Databases, 0);
    default:
        return Failure::None;
    }
}

// The steps that do the run's work; the error and finish steps always run
// to their end.
bool IsWorkStep(Step Current) {
    switch (Current) {
    case Step::LoadList:
    case Step::ReadList:
    case Step::Start:
    case Step::Download:
    case Step::Package:
    case Step::Databases:
    case Step::Done:
        return true;
    default:
        return false;
    }
}

} // namespace

TStepMachine::TStepMachine(TRunHost& Host, const TRunSteps& Steps, TRunPlan Plan)
    : Host_(Host), Run_(Host.Run()), Steps_(Steps), Plan_(Plan) {}

void TStepMachine::LoadSettings(bool Unattended, const std::string& UnattendedNote) {
    LogBusy_ = false;
    Run_.ServerType2 = false;
    FixRegionalSettings();
    // The log and the settings.
    Run_.LogLines.clear();
    AddLog("Стартиране на актуализиращия модул", true);
    const platform::SettingsLoad load = platform::LoadSettings(platform::DefaultSettingsPath());
    Run_.Settings = load.settings;
    using Source = platform::SettingsLoad::Source;
    if (load.source == Source::Missing)
        AddLog(
            fmt::format("Няма файл с настройки {}; използват се стандартните настройки", load.path),
            true);
    else if (load.source == Source::Unreadable)
        AddLog(fmt::format("Файлът с настройки {} не може да бъде прочетен; използват се "
                           "стандартните настройки",
                           load.path),
               true);
    if (load.exposed)
        AddLog(fmt::format("Внимание: файлът с настройки {} е достъпен за други потребители "
                           "(права {:04o}); трябва да е 0600",
                           load.path, load.mode),
               true);
    for (const std::string& key : load.badValues)
        AddLog(fmt::format("Невалидна стойност на {} във файла с настройки; използва се "
                           "стандартната",
                           key),
               true);
    if (Unattended) {
        Run_.Settings.Unattended = true;
        if (!UnattendedNote.empty()) AddLog(UnattendedNote, true);
    }
}

bool TStepMachine::Prepare(const std::vector<std::string>& Args) {
    // The installation, the server program asked to quit, the inventory.
    TPrepareOptions options;
    options.Args = Args;
    options.ChangesInstallation = !LooksOnly();
    const Failure stage = PrepareRun(Host_, Steps_, options);
    if (stage == Failure::None) return true;
    Host_.PostStep(Step::Error, stage);
    return false;
}

void TStepMachine::Close() {
    Run_.LogLines.clear();
    Run_.WrittenExes.clear();
    ReleasePackage();
    Run_.ClearPackage();
    if (!LooksOnly()) RestartServerProgram(Host_);
}

void TStepMachine::AddLog(const std::string& Text, bool Visible) {
    // A line written while another is being written waits a bounded time.
    for (int pass = 0; pass < kWaitPasses && LogBusy_; ++pass)
        for (int pump = 0; pump < kPumpsPerPass && LogBusy_; ++pump)
            QCoreApplication::processEvents();
    if (LogBusy_) return;
    // A notice of the log hook (the log file cannot be written) follows as a
    // line of its own once this one is done.
    std::string notice;
    {
        FlagGuard busy(LogBusy_);
        const std::string stamp =
            fmt::format("[{}]", RunTimeText(QTime::currentTime()).toStdString());
        const std::string line = fmt::format("{} {}", stamp, Text);
        Run_.LogLines.push_back(line);
        if (Steps_.LogLineWritten) notice = Steps_.LogLineWritten(line);
        if (Visible) Host_.ShowLogLine(line);
        QCoreApplication::processEvents();
    }
    if (!notice.empty()) AddLog(notice, true);
}

bool TStepMachine::event(QEvent* Event) {
    if (Event->type() == TUpdateStepEvent::EventType()) {
        const auto* step = static_cast<TUpdateStepEvent*>(Event);
        // The step is the low byte of the message, as the window message carried it.
        const Step next = static_cast<Step>(Number(step->Step()) & 0xFF);
        if (InStep_)
            Deferred_.emplace_back(next, step->Code());
        else
            WMUpdateStep(next, step->Code());
        return true;
    }
    return QObject::event(Event);
}

void TStepMachine::PostStep(Step Next, Failure Code) {
    Frame_.Posted = true;
    auto event = std::make_unique<TUpdateStepEvent>(Next, Code);
    QCoreApplication::postEvent(this, event.release()); // the event queue owns it
}

void TStepMachine::AfterPump() {
    // A termination request stops the work of the step here, unless the
    // step has handed on already (what is left of it is short, and its
    // step message must stay the only one).
    if (Frame_.Stoppable && !Frame_.Posted) platform::ThrowIfTerminating();
}

void TStepMachine::NoteTermination() {
    if (TerminationNoted_) return;
    TerminationNoted_ = true;
    // Once the last change is made, the run's outcome stays what it is.
    if (!ChangesDone_) Failed_ = true;
    AddLog(fmt::format("Актуализирането е прекратено: получена е заявка за спиране (сигнал {})",
                       platform::TerminationSignal()),
           true);
}

void TStepMachine::WMUpdateStep(Step Current, Failure Code) {
    emit StepStarted(Current, Code);
    const bool terminating = platform::TerminationRequested();
    if (terminating) NoteTermination();
    // Nothing leaves a step: an exception of a routine or a hook becomes the
    // error step, with its text in LastError.
    std::string failure;
    // This step's frame until it returns (the step messages it posts, its
    // own and the failure's, count for it). Step messages its pumps deliver
    // meanwhile wait, and are posted again once it has returned.
    struct StepScope {
        TStepMachine& Machine;
        ~StepScope() {
            Machine.Frame_ = {};
            Machine.InStep_ = false;
            for (const auto& [step, code] : Machine.Deferred_)
                QCoreApplication::postEvent(&Machine, new TUpdateStepEvent(step, code));
            Machine.Deferred_.clear();
        }
    } scope{*this};
    InStep_ = true;
    Frame_ = {IsWorkStep(Current), false};
    try {
        // A work step that comes after the request does not start.
        if (terminating && Frame_.Stoppable) throw platform::TerminationError();
        RunStepRoutine(Current, Code);
        // A look-only run has nobody to notice a step that hands on to
        // nothing: it fails. The download hands on from its events.
        if (LooksOnly() && !Frame_.Posted && Current != Step::Download && Current != Step::Finish)
            Host_.PostStep(Step::Error, Failure::None);
        return;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown exception";
    }
    Run_.LastError = ErrorText(failure);
    // A step message the routine posted before it failed is taken back, so
    // that exactly one follows.
    QCoreApplication::removePostedEvents(this, TUpdateStepEvent::EventType());
    Deferred_.clear();
    if (Current == Step::Error) {
        AddLog(Run_.LastError, true);
        Host_.PostStep(Step::Finish);
    } else if (Current == Step::Finish) {
        AddLog(Run_.LastError, true);
        AddLog(RunOutcome(Outcome_) + OutcomeNotes_, false);
        EndRun();
    } else {
        Host_.PostStep(Step::Error, ExceptionFailure(Current));
    }
}

void TStepMachine::RunStepRoutine(Step Current, Failure Code) {
    // Caption, one pass of the message pump, then the routine.
    const auto run = [this](const char* caption, void (TStepMachine::*routine)()) {
        Host_.ShowStepCaption(caption);
        Host_.ProcessMessages();
        (this->*routine)();
    };
    switch (Current) {
    case Step::LoadList:
        run("Зареждане на актуализиращата информация", &TStepMachine::LoadUpdateList);
        break;
    case Step::ReadList:
        run("Извличане на информация за продуктите", &TStepMachine::ReadUpdateList);
        break;
    case Step::Start:
        run("Стартиране на актуализирането", &TStepMachine::StartUpdate);
        break;
    case Step::Download:
        run("Изтегляне на актуализацията", &TStepMachine::DownloadUpdate);
        break;
    case Step::Package:
        run("Обработване на аткуализацията", &TStepMachine::ProcessPackage);
        break;
    case Step::Databases:
        run("Актуализиране на базите", &TStepMachine::UpdateDatabases);
        break;
    case Step::Done:
        run("Актуализирането завърши успешно!", &TStepMachine::UpdateDone);
        break;
    case Step::Error:
        Host_.ShowStepCaption("Възникнали са грешки при актуализирането");
        ReportFailure(Code);
        break;
    case Step::Finish:
        Host_.ShowStepCaption("Актуализирането е завършено");
        FinishRun();
        break;
    default:
        AddLog(fmt::format("Грешна команда {} !", Number(Current)), true);
        break;
    }
}

void TStepMachine::EndRun() {
    Finished_ = true;
    emit RunEnded();
}

} // namespace updaterun
