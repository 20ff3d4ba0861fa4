// What the window does for the steps of the run: its message pump, its
// dialogs, its caption, and the end of a run by a termination request.
#include "updaterun/window/NewMainForm.h"

#include "platform/Termination.h"
#include "support/dialogs/MessDlgs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>

namespace updaterun {

namespace {

constexpr char kCrLf[] = "\r\n";

} // namespace

void TUpdateForm::ProcessMessages() {
    QCoreApplication::processEvents();
    Machine_.AfterPump();
}

void TUpdateForm::Terminate(int) {
    // A dialog waiting for an answer (or its countdown) closes now; the
    // step that showed it goes on and stops at its next check.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
}

void TUpdateForm::ShowStepCaption(const std::string& Caption) {
    labUpdateInfo->setText(QString::fromStdString(Caption));
}

void TUpdateForm::ShowWorkEnded() {
    StopMarquee();
    labBottom->hide();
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

} // namespace updaterun
