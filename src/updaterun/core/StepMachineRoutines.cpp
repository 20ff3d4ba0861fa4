// The routines of the steps that belong to the run itself (start, done,
// error, finish) and the hooks around the step groups; see TRunSteps for
// what stands in for an empty hook.
#include "updaterun/core/RunJournal.h"
#include "updaterun/core/StepMachine.h"

#include "platform/Termination.h"
#include "updaterun/core/FailureMessages.h"
#include "updaterun/core/RunSummary.h"
#include "updaterun/core/ServerProgram.h"

#include <fmt/format.h>

namespace updaterun {

namespace {

constexpr char kCrLf[] = "\r\n";

} // namespace

std::string SupportContacts(const platform::RenovalSettings& Settings) {
    const std::pair<const char*, const std::string*> lines[] = {
        {"интернет адрес", &Settings.SupportWeb},
        {"e-mail", &Settings.SupportEmail},
        {"телефон", &Settings.SupportPhone},
        {"Skype потребител", &Settings.SupportMessenger},
    };
    std::string block;
    for (const auto& [label, value] : lines) {
        if (!block.empty()) block += "\r\n";
        block += fmt::format("{}: {}", label, *value);
    }
    return block;
}

// Work that needs the server program gone: one that does not stop fails the
// run with the server program's code, before anything changes.
bool TStepMachine::WithServerStopped(const std::function<void()>& Work) {
    try {
        Work();
        return true;
    } catch (const ServerNotStopped& e) {
        Run_.LastError = ErrorText(e.what());
        PostStep(Step::Error, Failure::ServerMissing);
        return false;
    }
}

void TStepMachine::LoadUpdateList() {
    // A database an interrupted run left between versions is put back first;
    // that needs the server program stopped.
    if (!LooksOnly() && !WithServerStopped([this] { JournalRunStart(Host_); })) return;
    if (Steps_.LoadUpdateList)
        Steps_.LoadUpdateList(Host_);
    else
        PostStep(Step::ReadList, Failure::None);
}

void TStepMachine::ReadUpdateList() {
    if (Steps_.ReadUpdateList)
        Steps_.ReadUpdateList(Host_);
    else
        PostStep(Step::Error, Failure::NoUpdatesNeeded);
}

void TStepMachine::DownloadUpdate() {
    if (!LooksOnly() && JournalPassesOverUpdate(Host_)) return PostStep(Step::Done, Failure::None);
    if (Steps_.DownloadUpdate)
        Steps_.DownloadUpdate(Host_);
    else
        PostStep(Step::Package, Failure::None);
}

void TStepMachine::ProcessPackage() {
    // The package step makes the run's first change: the server program is
    // asked to stop now, and must be gone before it goes on. A look-only
    // run's package step is its host's and changes nothing.
    if (!LooksOnly()) {
        if (!WithServerStopped([this] { StopServerProgram(Host_); })) return;
        JournalUpdateStart(Host_);
    }
    if (Steps_.ProcessPackage)
        Steps_.ProcessPackage(Host_);
    else
        PostStep(Step::Databases, Failure::None);
}

void TStepMachine::UpdateDatabases() {
    if (Steps_.UpdateDatabases)
        Steps_.UpdateDatabases(Host_);
    else
        PostStep(Step::Done, Failure::None);
}

void TStepMachine::ReleasePackage() {
    if (Steps_.ReleasePackageArchive) Steps_.ReleasePackageArchive(Host_);
}

// Step::Start: empties the buffers of the previous update.
void TStepMachine::StartUpdate() {
    // A run that reads only the offers has read them.
    if (Plan_ == TRunPlan::Offers) return PostStep(Step::Finish, Failure::None);
    AddLog("701", false);
    Run_.LastError.clear();
    Run_.PackageFile.clear();
    Host_.ReportUpdateStart();
    ReleasePackage();
    Run_.ClearPackage();
    AddLog("702", false);
    PostStep(Step::Download, Failure::None);
}

// Step::Done: the current update is done; the next one, or the end.
void TStepMachine::UpdateDone() {
    if (LooksOnly()) return LookOnlyDone();
    JournalUpdateDone(Host_);
    Run_.memUpdate.DeleteFirst();
    if (Run_.memUpdate.Rows.empty() && Run_.HeldPassedOver) {
        PostStep(Step::Error, Failure::DatabaseHeld);
    } else if (Run_.memUpdate.Rows.empty()) {
        // The last change is made: from here on a termination request no
        // longer changes the outcome, and the server program is back before
        // the closing dialog waits for anyone.
        ChangesDone_ = true;
        Frame_.Stoppable = false;
        RestartServerProgram(Host_);
        Host_.ShowWorkEnded();
        Host_.ProcessMessages();
        const std::vector<std::string> passedOver = StillPassedOver(Run_);
        OutcomeNotes_ = OutcomeNotes(passedOver, Run_);
        if (Steps_.SendRemoteLog) Steps_.SendRemoteLog(Host_, "update success" + OutcomeNotes_);
        Host_.ShowInformation(
            "Актуализирането завърши успешно!" + OutcomeDialogNotes(passedOver, Run_), 0);
        Host_.ProcessMessages();
        PostStep(Step::Finish, Failure::None);
    } else {
        AddLog("Стартиране на следващата актуализация...", true);
        PostStep(Step::Start, Failure::None);
    }
}

// Step::Done of a look-only run: the next offer, or the end.
void TStepMachine::LookOnlyDone() {
    Run_.memUpdate.DeleteFirst();
    PostStep(Run_.memUpdate.Rows.empty() ? Step::Finish : Step::Start, Failure::None);
}

// Step::Error: shows, logs and reports the failure Code; the finish step follows.
void TStepMachine::ReportFailure(Failure Code) {
    // Nothing to do is not a failure of the run.
    Failed_ = Code != Failure::NoUpdatesNeeded;
    Outcome_ = Code;
    // A look-only run leaves the failure to its host, and the installation
    // as it found it.
    if (LooksOnly()) return PostStep(Step::Finish, Failure::None);
    Run_.memUpdate.Close();
    Run_.memVers.Close();
    if (Steps_.CloseInventory) Steps_.CloseInventory(Host_);
    // The failed step has rolled back what it had begun: the server program
    // is back before the report goes out and the dialog waits.
    RestartServerProgram(Host_);
    Host_.ShowWorkEnded();
    Host_.ProcessMessages();
    // A run ended on request is no fault to report, and its transfers are
    // over.
    if (IsReported(Code) && !platform::TerminationRequested() && Steps_.SendErrorReport)
        Steps_.SendErrorReport(Host_, Code, Run_.LastError);
    Host_.ProcessMessages();
    std::string text = FailureMessage(Code);
    if (Code == Failure::NoUpdatesNeeded) {
        Host_.ShowInformation(kNoUpdatesNeeded, 0);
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
        Host_.ShowErrorMessage(text, 0);
        AddLog(text, true);
    }
    Host_.ProcessMessages();
    PostStep(Step::Finish, Failure::None);
}

// Step::Finish: the end of the run.
void TStepMachine::FinishRun() {
    AddLog("801", false);
    ReleasePackage();
    Run_.ClearPackage();
    AddLog("802", false);
    if (!LooksOnly()) JournalRunEnd(Host_, Outcome_);
    // The last line says how the run ended, for whoever reads the log file.
    AddLog(RunOutcome(Outcome_) + OutcomeNotes_, false);
    EndRun();
}

} // namespace updaterun
