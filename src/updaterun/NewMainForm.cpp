#include "updaterun/NewMainForm.h"

#include "support/dialogs/MessDlgs.h"
#include "updaterun/RunLocale.h"
#include "updaterun/RunPreparation.h"
#include "updaterun/ServerProgram.h"
#include "updaterun/UpdateStep.h"

#include <QCoreApplication>
#include <fmt/format.h>

namespace updaterun {

std::string ErrorText(const std::string& Message) {
    return fmt::format("{}: {}", "Грешка", Message);
}

std::string DownloadResumeText(std::int64_t From) {
    return fmt::format("Продължаване на изтеглянето от {} байта", From);
}

TUpdateForm::TUpdateForm(TUpdateFormSetup Setup, QWidget* Parent)
    : QWidget(Parent), Setup_(std::move(Setup)) {
    BuildWindow();
    FormCreate();
}

void TUpdateForm::ApplySettings() {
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

    // The dialogs of the run: Bulgarian, skinned, without border; when nobody
    // watches, every dialog answers itself.
    support::TMsgOptions& options = support::MsgOptions();
    options.Language = 10;
    options.DialogBorder = false;
    options.SkinnedButtons = true;
    options.SkinnedPanel = true;
    support::SetColorSchemes(1);
    if (Setup_.Headless) {
        Run_.Settings.Unattended = true;
        AddLog("Няма дисплей: актуализирането продължава без прозорец и без въпроси", true);
    }
    options.UnattendedTimeout = Run_.Settings.Unattended ? Run_.Settings.DialogTimeout : 0;
}

void TUpdateForm::FormCreate() {
    TRunState& run = Run_;
    LogBusy_ = false;
    StartPending_ = false;
    run.ServerType2 = false;
    FixRegionalSettings();
    // The log, the caption and the settings.
    run.LogLines.clear();
    AddLog("Стартиране на актуализиращия модул", true);
    setWindowTitle(kWindowTitle);
    ApplySettings();
    // The installation, the server program asked to quit, the inventory.
    TPrepareOptions options;
    options.Args = Setup_.Args;
    options.ChangesInstallation = true;
    const Failure stage = PrepareRun(*this, Setup_.Steps, options);
    if (stage != Failure::None) {
        PostStep(Step::Error, stage);
    } else if (isVisible()) {
        // Shown while being created (a come-to-the-front request handled by
        // the message pump of creation): start now, as showing would have.
        PostStep(Step::LoadList);
    } else {
        // Ready: showing the window starts the run.
        StartPending_ = true;
    }
}

TUpdateForm::~TUpdateForm() {
    // FormDestroy: free the run's buffers and start the server program again.
    Run_.LogLines.clear();
    Run_.WrittenExes.clear();
    ReleasePackage();
    Run_.ClearPackage();
    RestartServerProgram(*this);
}

void TUpdateForm::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (StartPending_) {
        StartPending_ = false;
        PostStep(Step::LoadList);
    }
}

bool TUpdateForm::event(QEvent* Event) {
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
    return QWidget::event(Event);
}

void TUpdateForm::PostStep(Step Next, Failure Code) {
    Frame_.Posted = true;
    auto event = std::make_unique<TUpdateStepEvent>(Next, Code);
    QCoreApplication::postEvent(this, event.release()); // the event queue owns it
}

void TUpdateForm::ComeToFront() {
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    setVisible(true);
    raise();
    activateWindow();
}

} // namespace updaterun
