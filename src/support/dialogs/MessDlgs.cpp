/*
 * Entry points of the message dialogs, which all funnel into the long MessageDialog. That one
 * settles the countdown, has CreateMessageDialog build the form, moves it if a position was given
 * and returns what exec yields. The options behind MsgOptions are shared by the whole process and
 * are read anew for each dialog.
 */
#include "support/dialogs/MessDlgs.h"

#include "support/dialogs/ColorSchemes.h"
#include "support/dialogs/MessageForm.h"

#include <QRandomGenerator>

namespace support {

namespace {

// Both tables are indexed by TMsgDlgBtn, so their order must follow that enum. Help has mrNone
// because pressing it does not close the dialog.
const int kModalResults[kButtonCount] = {mrYes,    mrNo,  mrOk,      mrCancel,   mrAbort, mrRetry,
                                         mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone};
const char* const kButtonNames[kButtonCount] = {
    "Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "NoToAll", "YesToAll", "Help"};

} // namespace

int ButtonModalResult(TMsgDlgBtn Button) {
    return kModalResults[Button];
}

const char* ButtonName(TMsgDlgBtn Button) {
    return kButtonNames[Button];
}

TMsgOptions& MsgOptions() {
    static TMsgOptions options;
    return options;
}

void SetColorSchemes(int Scheme) {
    TMsgOptions& options = MsgOptions();
    if (Scheme == -1) {
        QRandomGenerator* random = QRandomGenerator::global();
        // bounded excludes its limit, so each draw is an index from 0 to the count minus one.
        options.PanelScheme = random->bounded(kPanelSchemeCount);
        options.ButtonScheme = random->bounded(kButtonSchemeCount);
        options.ThirdScheme = random->bounded(kButtonSchemeCount);
        return;
    }
    options.PanelScheme = options.ButtonScheme = options.ThirdScheme = Scheme;
}

int MessageDialog(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                  int TimeoutSeconds, int Language, int Top, int Left, int HelpContext,
                  int DefaultButton) {
    const int unattended = MsgOptions().UnattendedTimeout;
    // A positive timeout from the caller wins over the unattended one. With Yes and No and no
    // default, the loop picks Yes, so the countdown answers Yes; a set holding only Help keeps -1
    // and gets no countdown.
    if (unattended > 0 && TimeoutSeconds <= 0) {
        TimeoutSeconds = unattended;
        // A countdown needs a button to press: the first one of the set.
        for (int b = 0; DefaultButton < 0 && b < kButtonCount; ++b)
            if (((Buttons >> b) & 1u) && b != mbHelp) DefaultButton = b;
    }
    std::unique_ptr<TMessageForm> form = CreateMessageDialog(Msg, DlgType, Buttons, TimeoutSeconds,
                                                             Language, HelpContext, DefaultButton);
    // Top and Left work separately: Left 50 with Top -1 moves the form sideways and keeps its
    // centred height.
    if (Top != -1 || Left != -1) {
        const QPoint at = form->pos();
        form->move(Left != -1 ? Left : at.x(), Top != -1 ? Top : at.y());
    }
    return form->exec();
}

int MessageDialog(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                  int TimeoutSeconds, int DefaultButton) {
    return MessageDialog(Msg, DlgType, Buttons, TimeoutSeconds, MsgOptions().Language, -1, -1, 0,
                         DefaultButton);
}

int ShowInformation(const QString& Msg, int TimeoutSeconds) {
    return MessageDialog(Msg, mtInformation, Buttons({mbOK}), TimeoutSeconds, mbOK);
}

int ShowErrorMessage(const QString& Msg, int TimeoutSeconds) {
    return MessageDialog(Msg, mtError, Buttons({mbOK}), TimeoutSeconds, mbOK);
}

} // namespace support
