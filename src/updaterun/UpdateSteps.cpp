// The step machine of the window: the step message handler and the routines
// of the steps that belong to the run itself (start, done, error, finish).
#include "updaterun/NewMainForm.h"
#include "updaterun/RemoteReport.h"
#include "updaterun/RunJournal.h"

#include "platform/Termination.h"
#include "support/dialogs/MessDlgs.h"
#include "updaterun/FailureMessages.h"
#include "updaterun/RunSummary.h"
#include "updaterun/ServerProgram.h"
#include "updaterun/UpdateStep.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <exception>
#include <fmt/format.h>

namespace updaterun {

namespace {

constexpr char kCrLf[] = "\r\n";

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

void TUpdateForm::ProcessMessages() {
    QCoreApplication::processEvents();
    // A termination request stops the work of the step here, unless the
    // step has handed on already (what is left of it is short, and its
    // step message must stay the only one).
    if (Frame_.Stoppable && !Frame_.Posted) platform::ThrowIfTerminating();
}

void TUpdateForm::NoteTermination() {
    if (TerminationNoted_) return;
    TerminationNoted_ = true;
    // Once the last change is made, the run's outcome stays what it is.
    if (!ChangesDone_) Failed_ = true;
    AddLog(fmt::format("Актуализирането е прекратено: получена е заявка за спиране (сигнал {})",
                       platform::TerminationSignal()),
           true);
}

void TUpdateForm::Terminate(int) {
    // A dialog waiting for an answer (or its countdown) closes now; the
    // step that showed it goes on and stops at its next check.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
}

void TUpdateForm::WMUpdateStep(Step Current, Failure Code) {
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
        TUpdateForm& Form;
        ~StepScope() {
            Form.Frame_ = {};
            Form.InStep_ = false;
            for (const auto& [step, code] : Form.Deferred_)
                QCoreApplication::postEvent(&Form, new TUpdateStepEvent(step, code));
            Form.Deferred_.clear();
        }
    } scope{*this};
    InStep_ = true;
    Frame_ = {IsWorkStep(Current), false};
    try {
        // A work step that comes after the request does not start.
        if (terminating && Frame_.Stoppable) throw platform::TerminationError();
        RunStepRoutine(Current, Code);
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
        PostStep(Step::Finish);
    } else if (Current == Step::Finish) {
        AddLog(Run_.LastError, true);
        AddLog(RunOutcome(Outcome_) + OutcomeNotes_, false);
        Finished_ = true;
        emit ApplicationEnd();
    } else {
        PostStep(Step::Error, ExceptionFailure(Current));
    }
}

void TUpdateForm::RunStepRoutine(Step Current, Failure Code) {
    // Caption, one pass of the message pump, then the routine.
    const auto run = [this](const char* caption, void (TUpdateForm::*routine)()) {
        labUpdateInfo->setText(QString::fromUtf8(caption));
        ProcessMessages();
        (this->*routine)();
    };
    switch (Current) {
    case Step::LoadList:
        run("Зареждане на актуализиращата информация", &TUpdateForm::LoadUpdateList);
        break;
    case Step::ReadList:
        run("Извличане на информация за продуктите", &TUpdateForm::ReadUpdateList);
        break;
    case Step::Start:
        run("Стартиране на актуализирането", &TUpdateForm::StartUpdate);
        break;
    case Step::Download:
        run("Изтегляне на актуализацията", &TUpdateForm::DownloadUpdate);
        break;
    case Step::Package:
        run("Обработване на аткуализацията", &TUpdateForm::ProcessPackage);
        break;
    case Step::Databases:
        run("Актуализиране на базите", &TUpdateForm::UpdateDatabases);
        break;
    case Step::Done:
        run("Актуализирането завърши успешно!", &TUpdateForm::UpdateDone);
        break;
    case Step::Error:
        labUpdateInfo->setText("Възникнали са грешки при актуализирането");
        ReportFailure(Code);
        break;
    case Step::Finish:
        labUpdateInfo->setText("Актуализирането е завършено");
        FinishRun();
        break;
    default:
        AddLog(fmt::format("Грешна команда {} !", Number(Current)), true);
        break;
    }
}

// Routines of the step groups; see TRunSteps for what stands in for them.

// Work that needs the server program gone: one that does not stop fails the
// run with the server program's code, before anything changes.
bool TUpdateForm::WithServerStopped(const std::function<void()>& Work) {
    try {
        Work();
        return true;
    } catch (const ServerNotStopped& e) {
        Run_.LastError = ErrorText(e.what());
        PostStep(Step::Error, Failure::ServerMissing);
        return false;
    }
}

void TUpdateForm::LoadUpdateList() {
    // A database an interrupted run left between versions is put back first;
    // that needs the server program stopped.
    if (!WithServerStopped([this] { JournalRunStart(*this); })) return;
    if (Setup_.Steps.LoadUpdateList)
        Setup_.Steps.LoadUpdateList(*this);
    else
        PostStep(Step::ReadList);
}

void TUpdateForm::ReadUpdateList() {
    if (Setup_.Steps.ReadUpdateList)
        Setup_.Steps.ReadUpdateList(*this);
    else
        PostStep(Step::Error, Failure::NoUpdatesNeeded);
}

void TUpdateForm::DownloadUpdate() {
    if (JournalPassesOverUpdate(*this)) return PostStep(Step::Done);
    if (Setup_.Steps.DownloadUpdate)
        Setup_.Steps.DownloadUpdate(*this);
    else
        PostStep(Step::Package);
}

void TUpdateForm::ProcessPackage() {
    // The package step makes the run's first change: the server program is
    // asked to stop now, and must be gone before it goes on.
    if (!WithServerStopped([this] { StopServerProgram(*this); })) return;
    JournalUpdateStart(*this);
    if (Setup_.Steps.ProcessPackage)
        Setup_.Steps.ProcessPackage(*this);
    else
        PostStep(Step::Databases);
}

void TUpdateForm::UpdateDatabases() {
    if (Setup_.Steps.UpdateDatabases)
        Setup_.Steps.UpdateDatabases(*this);
    else
        PostStep(Step::Done);
}

void TUpdateForm::ReleasePackage() {
    if (Setup_.Steps.ReleasePackageArchive) Setup_.Steps.ReleasePackageArchive(*this);
}

void TUpdateForm::ShowInformation(const std::string& Text, int TimeoutSeconds) {
    // Nobody waits for an answer while the run is being ended.
    if (platform::TerminationRequested()) return;
    if (Setup_.Steps.ShowInformation)
        Setup_.Steps.ShowInformation(Text, TimeoutSeconds);
    else
        support::ShowInformation(QString::fromStdString(Text).replace(kCrLf, "\n"), TimeoutSeconds);
}

void TUpdateForm::ShowErrorMessage(const std::string& Text, int TimeoutSeconds) {
    if (platform::TerminationRequested()) return;
    if (Setup_.Steps.ShowErrorMessage)
        Setup_.Steps.ShowErrorMessage(Text, TimeoutSeconds);
    else
        support::ShowErrorMessage(QString::fromStdString(Text).replace(kCrLf, "\n"),
                                  TimeoutSeconds);
}

// Step::Start: empties the buffers of the previous update.
void TUpdateForm::StartUpdate() {
    AddLog("701", false);
    Run_.LastError.clear();
    Run_.PackageFile.clear();
    ResumedFrom_ = -1;
    ReleasePackage();
    Run_.ClearPackage();
    AddLog("702", false);
    PostStep(Step::Download);
}

// Step::Done: the current update is done; the next one, or the end.
void TUpdateForm::UpdateDone() {
    JournalUpdateDone(*this);
    Run_.memUpdate.DeleteFirst();
    if (Run_.memUpdate.Rows.empty() && Run_.HeldPassedOver) {
        PostStep(Step::Error, Failure::DatabaseHeld);
    } else if (Run_.memUpdate.Rows.empty()) {
        // The last change is made: from here on a termination request no
        // longer changes the outcome, and the server program is back before
        // the closing dialog waits for anyone.
        ChangesDone_ = true;
        Frame_.Stoppable = false;
        RestartServerProgram(*this);
        StopMarquee();
        labBottom->hide();
        ProcessMessages();
        const std::vector<std::string> passedOver = StillPassedOver(Run_);
        OutcomeNotes_ = OutcomeNotes(passedOver, Run_);
        if (Setup_.Steps.SendRemoteLog)
            Setup_.Steps.SendRemoteLog(*this, "update success" + OutcomeNotes_);
        ShowInformation("Актуализирането завърши успешно!" + OutcomeDialogNotes(passedOver, Run_),
                        0);
        ProcessMessages();
        PostStep(Step::Finish);
    } else {
        AddLog("Стартиране на следващата актуализация...", true);
        PostStep(Step::Start);
    }
}

// Step::Error: shows, logs and reports the failure Code; the finish step follows.
void TUpdateForm::ReportFailure(Failure Code) {
    // Nothing to do is not a failure of the run.
    Failed_ = Code != Failure::NoUpdatesNeeded;
    Outcome_ = Code;
    Run_.memUpdate.Close();
    Run_.memVers.Close();
    if (Setup_.Steps.CloseInventory) Setup_.Steps.CloseInventory(*this);
    // The failed step has rolled back what it had begun: the server program
    // is back before the report goes out and the dialog waits.
    RestartServerProgram(*this);
    StopMarquee();
    labBottom->hide();
    ProcessMessages();
    // A run ended on request is no fault to report, and its transfers are
    // over.
    if (IsReported(Code) && !platform::TerminationRequested() && Setup_.Steps.SendErrorReport)
        Setup_.Steps.SendErrorReport(*this, Code, Run_.LastError);
    ProcessMessages();
    std::string text = FailureMessage(Code);
    if (Code == Failure::NoUpdatesNeeded) {
        ShowInformation(kNoUpdatesNeeded, 0);
        text.clear();
    }
    const std::string& lastError = Run_.LastError;
    if (!lastError.empty()) text = text.empty() ? lastError : text + kCrLf + lastError;
    if (!Run_.ServerDown.empty()) {
        OutcomeNotes_ = OutcomeNotes({}, Run_);
        text = text.empty() ? Run_.ServerDown : text + kCrLf + Run_.ServerDown;
    }
    if (!text.empty()) {
        if (Code != Failure::NoUpdatesNeeded)
            text += std::string(kCrLf) + kContactSupport + kCrLf + SupportContacts(Run_.Settings);
        ShowErrorMessage(text, 0);
        AddLog(text, true);
    }
    ProcessMessages();
    PostStep(Step::Finish);
}

// Step::Finish: the end of the run.
void TUpdateForm::FinishRun() {
    AddLog("801", false);
    ReleasePackage();
    Run_.ClearPackage();
    AddLog("802", false);
    JournalRunEnd(*this, Outcome_);
    // The last line says how the run ended, for whoever reads the log file.
    AddLog(RunOutcome(Outcome_) + OutcomeNotes_, false);
    Finished_ = true;
    emit ApplicationEnd();
}

} // namespace updaterun
