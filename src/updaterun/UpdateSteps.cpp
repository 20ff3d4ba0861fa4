// The step machine of the window: the step message handler and the routines
// of the steps that belong to the run itself (2, 6, 7, 9).
#include "updaterun/NewMainForm.h"

#include "support/dialogs/MessDlgs.h"
#include "updaterun/FailureMessages.h"

#include <QCoreApplication>
#include <QLabel>
#include <fmt/format.h>

namespace updaterun {

namespace {

constexpr char kCrLf[] = "\r\n";

} // namespace

void TUpdateForm::ProcessMessages() {
    QCoreApplication::processEvents();
}

void TUpdateForm::WMUpdateStep(int WParam, int LParam) {
    const int step = LParam & 0xFF;
    emit StepStarted(step, WParam);
    // Caption, one pass of the message pump, then the routine.
    const auto run = [this](const char* caption, void (TUpdateForm::*routine)()) {
        labUpdateInfo->setText(QString::fromUtf8(caption));
        ProcessMessages();
        (this->*routine)();
    };
    switch (step) {
    case 1:
        run("Зареждане на актуализиращата информация", &TUpdateForm::LoadUpdateList);
        break;
    case 0:
        run("Извличане на информация за продуктите", &TUpdateForm::ReadUpdateList);
        break;
    case 2:
        run("Стартиране на актуализирането", &TUpdateForm::StartUpdate);
        break;
    case 3:
        run("Изтегляне на актуализацията", &TUpdateForm::DownloadUpdate);
        break;
    case 4:
        run("Обработване на аткуализацията", &TUpdateForm::ProcessPackage);
        break;
    case 8:
        run("Актуализиране на базите", &TUpdateForm::UpdateDatabases);
        break;
    case 6:
        run("Актуализирането завърши успешно!", &TUpdateForm::UpdateDone);
        break;
    case 7:
        labUpdateInfo->setText("Възникнали са грешки при актуализирането");
        ReportFailure(WParam);
        break;
    case 9:
        labUpdateInfo->setText("Актуализирането е завършено");
        FinishRun();
        break;
    default:
        AddLog(fmt::format("Грешна команда {} !", step), true);
        break;
    }
}

// Routines of later components; see TRunSteps for what stands in for them.

void TUpdateForm::LoadUpdateList() {
    if (Setup_.Steps.LoadUpdateList)
        Setup_.Steps.LoadUpdateList(*this);
    else
        PostStep(0);
}

void TUpdateForm::ReadUpdateList() {
    if (Setup_.Steps.ReadUpdateList)
        Setup_.Steps.ReadUpdateList(*this);
    else
        PostStep(7, 109);
}

void TUpdateForm::DownloadUpdate() {
    if (Setup_.Steps.DownloadUpdate)
        Setup_.Steps.DownloadUpdate(*this);
    else
        PostStep(4);
}

void TUpdateForm::ProcessPackage() {
    if (Setup_.Steps.ProcessPackage)
        Setup_.Steps.ProcessPackage(*this);
    else
        PostStep(8);
}

void TUpdateForm::UpdateDatabases() {
    if (Setup_.Steps.UpdateDatabases)
        Setup_.Steps.UpdateDatabases(*this);
    else
        PostStep(6);
}

void TUpdateForm::ReleasePackage() {
    if (Setup_.Steps.ReleasePackageArchive) Setup_.Steps.ReleasePackageArchive(*this);
}

void TUpdateForm::Inform(const std::string& Text, int TimeoutSeconds) {
    const QString text = QString::fromStdString(Text).replace(kCrLf, "\n");
    if (Setup_.Steps.ShowInformation)
        Setup_.Steps.ShowInformation(text, TimeoutSeconds);
    else
        support::ShowInformation(text, TimeoutSeconds);
}

void TUpdateForm::ShowError(const std::string& Text, int TimeoutSeconds) {
    const QString text = QString::fromStdString(Text).replace(kCrLf, "\n");
    if (Setup_.Steps.ShowErrorMessage)
        Setup_.Steps.ShowErrorMessage(text, TimeoutSeconds);
    else
        support::ShowErrorMessage(text, TimeoutSeconds);
}

// Step 2: empties the buffers of the previous update.
void TUpdateForm::StartUpdate() {
    AddLog("701", false);
    LastError_.clear();
    PackageData_.clear();
    ReleasePackage();
    MetaScripts_.clear();
    BeforeScript_.clear();
    AfterScript_.clear();
    AddLog("702", false);
    PostStep(3);
}

// Step 6: the current update is done; the next one, or the end.
void TUpdateForm::UpdateDone() {
    memUpdate_.DeleteFirst();
    if (memUpdate_.Rows.empty()) {
        StopMarquee();
        labBottom->hide();
        ProcessMessages();
        if (Setup_.Steps.SendRemoteLog) Setup_.Steps.SendRemoteLog(*this, "update success");
        Inform("Актуализирането завърши успешно!", 0);
        ProcessMessages();
        PostStep(9);
    } else {
        AddLog("Стартиране на следващата актуализация...", true);
        PostStep(2);
    }
}

// Step 7: shows, logs and reports the failure Code; always followed by step 9.
void TUpdateForm::ReportFailure(int Code) {
    memUpdate_.Close();
    memVers_.Close();
    if (Setup_.Steps.CloseInventory) Setup_.Steps.CloseInventory(*this);
    StopMarquee();
    labBottom->hide();
    ProcessMessages();
    if (Code != 14 && Code != 109 && Setup_.Steps.SendErrorReport)
        Setup_.Steps.SendErrorReport(*this, Code, LastError_);
    ProcessMessages();
    std::string text = FailureMessage(Code);
    if (Code == 109) {
        Inform(kNoUpdatesNeeded, 0);
        text.clear();
    }
    if (!LastError_.empty()) text = text.empty() ? LastError_ : text + kCrLf + LastError_;
    if (!text.empty()) {
        if (Code != 109) text += std::string(kCrLf) + kContactSupport + kCrLf + SupportContacts();
        ShowError(text, 0);
        AddLog(text, true);
    }
    ProcessMessages();
    PostStep(9);
}

// Step 9: the end of the run.
void TUpdateForm::FinishRun() {
    AddLog("801", false);
    ReleasePackage();
    MetaScripts_.clear();
    BeforeScript_.clear();
    AfterScript_.clear();
    AddLog("802", false);
    emit ApplicationEnd();
}

} // namespace updaterun
