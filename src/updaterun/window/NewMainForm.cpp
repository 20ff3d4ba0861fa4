#include "updaterun/window/NewMainForm.h"

#include "support/dialogs/MessDlgs.h"
#include "updaterun/core/RunLocale.h"

namespace updaterun {

TUpdateForm::TUpdateForm(TUpdateFormSetup Setup, QWidget* Parent)
    : QWidget(Parent), Setup_(std::move(Setup)) {
    connect(&Machine_, &TStepMachine::StepStarted, this, &TUpdateForm::StepStarted);
    connect(&Machine_, &TStepMachine::RunEnded, this, &TUpdateForm::ApplicationEnd);
    BuildWindow();
    FormCreate();
}

void TUpdateForm::ApplySettings() {
    // The dialogs of the run: Bulgarian, skinned, without border; when nobody
    // watches, every dialog answers itself.
    support::TMsgOptions& options = support::MsgOptions();
    options.Language = 10;
    options.DialogBorder = false;
    options.SkinnedButtons = true;
    options.SkinnedPanel = true;
    support::SetColorSchemes(1);
    options.UnattendedTimeout = Run_.Settings.Unattended ? Run_.Settings.DialogTimeout : 0;
}

void TUpdateForm::FormCreate() {
    StartPending_ = false;
    setWindowTitle(kWindowTitle);
    // The log, the settings, the installation, the server program asked to
    // quit, the inventory.
    Machine_.LoadSettings(Setup_.Headless,
                          "Няма дисплей: актуализирането продължава без прозорец и без въпроси");
    ApplySettings();
    if (!Machine_.Prepare(Setup_.Args)) return;
    if (isVisible()) {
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
    Machine_.Close();
}

void TUpdateForm::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (StartPending_) {
        StartPending_ = false;
        PostStep(Step::LoadList);
    }
}

void TUpdateForm::PostStep(Step Next, Failure Code) {
    Machine_.PostStep(Next, Code);
}

void TUpdateForm::ComeToFront() {
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    setVisible(true);
    raise();
    activateWindow();
}

} // namespace updaterun
