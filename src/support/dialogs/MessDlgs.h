#pragma once

// The program's own message dialog: skinned, captioned in one of eleven
// languages, with an icon per message type, draggable by its whole surface,
// and with an optional countdown that presses the default button by itself.

#include <QColor>
#include <QFont>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace support {

enum TMsgDlgType {
    mtWarning = 0,
    mtError = 1,
    mtInformation = 2,
    mtConfirmation = 3,
    mtCustom = 4
};

enum TMsgDlgBtn {
    mbYes = 0,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
};
inline constexpr int kButtonCount = 11;

// A set of buttons: bit i is button i.
using TMsgDlgButtons = std::uint32_t;
constexpr TMsgDlgButtons Buttons(std::initializer_list<TMsgDlgBtn> List) {
    TMsgDlgButtons set = 0;
    for (TMsgDlgBtn b : List)
        set |= 1u << b;
    return set;
}

// Modal results.
enum TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

// Modal result and component name of a button.
int ButtonModalResult(TMsgDlgBtn Button);
const char* ButtonName(TMsgDlgBtn Button);

// One row of the language table: the titles of the types 0 to 3 and the
// captions of the eleven buttons.
struct TMsgLanguage {
    std::array<const char*, 4> Titles;
    std::array<const char*, kButtonCount> Buttons;
};
inline constexpr int kLanguageCount = 11;
// Rows: 0 English (also for any number not listed), 1 Russian, 2 Portuguese,
// 3 Turkish, 4 German, 5 Dutch, 6 French, 7 Greek, 8 Spanish, 9 Italian,
// 10 Bulgarian.
const TMsgLanguage& MsgLanguage(int Language);

// Process-wide options of the dialogs.
struct TMsgOptions {
    int Language = 0;
    bool GradientBackground = false;  // painted only when the panel skin is off
    unsigned GradientFrom = 15448477; // Windows colour values
    unsigned GradientTo = 16749885;
    bool DialogBorder = true;
    bool SkinnedButtons = false;
    int PanelScheme = 4;
    int ButtonScheme = 4;
    int ThirdScheme = 4;
    bool SkinnedPanel = false;
    bool OwnFont = false;
    QFont Font;
    bool RoundedWindow = false;
    int CornerRadius = 15;
    std::vector<QColor> PanelColors;  // the custom panel scheme: top, bottom, text
    std::vector<QColor> ButtonColors; // the custom button scheme: top, bottom, border, text
    // When above 0, every dialog without a countdown gets one of this many
    // seconds, so that an unattended program never waits for a person.
    int UnattendedTimeout = 0;
};

TMsgOptions& MsgOptions();

// Sets the three colour schemes to Scheme, or to random ones for -1 (panel
// 0 to 5, buttons and the third element 0 to 11).
void SetColorSchemes(int Scheme);

// Shows a modal dialog and returns the pressed button's modal result. Top and
// Left -1 centre the dialog; DefaultButton -1 means none.
int MessageDialog(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                  int TimeoutSeconds, int Language, int Top, int Left, int HelpContext,
                  int DefaultButton);
// The same, centred, in the options' language, without a help context.
int MessageDialog(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                  int TimeoutSeconds = 0, int DefaultButton = -1);

// Information and error dialogs with the single, default, OK button.
int ShowInformation(const QString& Msg, int TimeoutSeconds = 0);
int ShowErrorMessage(const QString& Msg, int TimeoutSeconds = 0);

} // namespace support
