/*
 * Checks the message dialogs from the outside: caption tables, button results, the widgets a form
 * is built from, its layout, its countdown and dragging it by its surface. The fixture tests share
 * the global options behind MsgOptions(), which are set before each test and put back after it.
 * CreateMessageDialog hands back a form that is not yet running, so its children can be looked up
 * by object name and measured; ShowInformation, ShowErrorMessage and MessageDialog run a dialog to
 * its end and rely on a countdown to close it. Widgets need a QApplication to exist first.
 */
#include "support/dialogs/GradientWidgets.h"
#include "support/dialogs/MessDlgs.h"
#include "support/dialogs/MessageForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <cmath>
#include <gtest/gtest.h>

using namespace support;

namespace {

// Options as the update run sets them, restored after each test.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The copy is taken before o, a reference to the shared options, writes through to them;
        // TearDown assigns it back.
        saved_ = MsgOptions();
        TMsgOptions& o = MsgOptions();
        o.Language = 10;
        o.DialogBorder = false;
        o.SkinnedButtons = true;
        o.SkinnedPanel = true;
        SetColorSchemes(1);
    }
    void TearDown() override { MsgOptions() = saved_; }

    static QString Utf8(const char* text) { return QString::fromUtf8(text); }

private:
    TMsgOptions saved_;
};

// Multiplies in double, so a * b cannot overflow int, and rounds halves away from zero: MulDiv(50,
// 7, 4) is 87.5 and gives 88. c must not be 0.
int MulDiv(int a, int b, int c) {
    return static_cast<int>(std::lround(double(a) * b / c));
}

} // namespace

TEST(MsgLanguage, BulgarianRowAndTheOthers) {
    const TMsgLanguage& bg = MsgLanguage(10);
    // With std::string on one side EXPECT_EQ compares text; two char pointers would be compared by
    // address.
    const std::array<std::string, 4> titles = {"Предупреждение", "Грешка", "Информация",
                                               "Потвърди"};
    const std::array<std::string, kButtonCount> buttons = {
        "Да",       "Не",     "OK",           "Отказ",        "Прекръсни", "Повтори",
        "Пропусни", "Всички", "Не за всички", "Да за всички", "Помощ"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bg.Titles[i], titles[i]);
    for (int i = 0; i < kButtonCount; ++i)
        EXPECT_EQ(bg.Buttons[i], buttons[i]);
    for (int language = 0; language < kLanguageCount; ++language) {
        for (const char* text : MsgLanguage(language).Titles)
            EXPECT_STRNE(text, "") << language;
        for (const char* text : MsgLanguage(language).Buttons)
            EXPECT_STRNE(text, "") << language;
    }
    EXPECT_STREQ(MsgLanguage(4).Titles[1], "Fehler");
    // A number past either end falls back to row 0, and equal addresses show that it is the very
    // same row.
    EXPECT_EQ(&MsgLanguage(11), &MsgLanguage(0));
    EXPECT_EQ(&MsgLanguage(-1), &MsgLanguage(0));
}

TEST(MsgButtons, ModalResultsAndNames) {
    // Both arrays are indexed by the number of the TMsgDlgBtn enumerator, so their order must
    // follow the enum.
    const int results[kButtonCount] = {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0};
    const char* names[kButtonCount] = {"Yes",    "No",  "OK",      "Cancel",   "Abort", "Retry",
                                       "Ignore", "All", "NoToAll", "YesToAll", "Help"};
    for (int b = 0; b < kButtonCount; ++b) {
        EXPECT_EQ(ButtonModalResult(static_cast<TMsgDlgBtn>(b)), results[b]);
        EXPECT_STREQ(ButtonName(static_cast<TMsgDlgBtn>(b)), names[b]);
    }
}

TEST_F(DialogTest, ErrorDialogInBulgarianIsRoseWithOneOkButton) {
    // After the buttons come the countdown, 0 for none, and the language, 10 for Bulgarian; the
    // last argument is the default button, or -1 for none.
    auto form =
        CreateMessageDialog("Не е намерен сървъра!", mtError, Buttons({mbOK}), 0, 10, 0, mbOK);
    EXPECT_EQ(form->windowTitle(), Utf8("Грешка"));
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    auto* panel = form->findChild<TGradientPanel*>("ThePanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Colors().Top, PanelScheme(kRoseScheme).Top);
    EXPECT_EQ(panel->Colors().Bottom, PanelScheme(kRoseScheme).Bottom);
    const auto buttons = form->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->objectName(), "OK");
    EXPECT_EQ(buttons[0]->text(), "OK");
    EXPECT_TRUE(buttons[0]->isDefault());
    // The cast gives null for a plain QPushButton, so this also shows that SkinnedButtons took
    // effect.
    auto* skinned = qobject_cast<TGradientButton*>(buttons[0]);
    ASSERT_NE(skinned, nullptr);
    EXPECT_EQ(skinned->Colors().Top, ButtonScheme(kRoseScheme).Top);
    ASSERT_NE(form->findChild<QLabel*>("Image"), nullptr);
    EXPECT_FALSE(form->findChild<QLabel*>("Image")->pixmap().isNull());
    EXPECT_EQ(form->findChild<QLabel*>("Message")->text(), Utf8("Не е намерен сървъра!"));
}

TEST_F(DialogTest, TitlesIconsAndSchemesByType) {
    struct Case {
        TMsgDlgType type;
        const char* title;
        bool icon;
        int scheme;
    };
    // mtCustom takes its title from the application's display name, which therefore has to be set
    // before the form is created.
    QApplication::setApplicationDisplayName("VX Renoval");
    const Case cases[] = {
        {mtWarning, "Предупреждение", true, 1}, {mtError, "Грешка", true, kRoseScheme},
        {mtInformation, "Информация", true, 1}, {mtConfirmation, "Потвърди", true, 1},
        {mtCustom, "VX Renoval", false, 1},
    };
    for (const Case& c : cases) {
        auto form = CreateMessageDialog("x", c.type, Buttons({mbYes, mbNo}), 0, 10, 0, -1);
        EXPECT_EQ(form->windowTitle(), Utf8(c.title));
        EXPECT_EQ(form->findChild<QLabel*>("Image") != nullptr, c.icon) << c.title;
        EXPECT_EQ(form->findChild<TGradientPanel*>("ThePanel")->Colors().Top,
                  PanelScheme(c.scheme).Top)
            << c.title;
    }
}

TEST_F(DialogTest, MetricsAndButtonRow) {
    auto form = CreateMessageDialog("Short", mtConfirmation, Buttons({mbYes, mbNo, mbCancel}), 0,
                                    10, 0, mbYes);
    // Sizes are in dialog units, 4 to the average character's width and 8 to its height. With
    // characters of 8 by 16 pixels a button is 100 by 28, the gap 8 and the row of three 316 wide.
    const QSize ch = AverageCharSize(form->font());
    const int buttonWidth = MulDiv(50, ch.width(), 4);
    const int buttonHeight = MulDiv(14, ch.height(), 8);
    const int spacing = MulDiv(4, ch.width(), 4);
    const int total = 3 * buttonWidth + 2 * spacing;
    const char* order[] = {"Yes", "No", "Cancel"};
    const char* captions[] = {"Да", "Не"};
    int x = (form->width() - total) / 2;
    for (int i = 0; i < 3; ++i) {
        auto* button = form->findChild<QPushButton*>(order[i]);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->geometry(), QRect(x, button->y(), buttonWidth, buttonHeight)) << order[i];
        EXPECT_EQ(button->y() + buttonHeight + MulDiv(8, ch.height(), 8), form->height());
        // captions has no entry for Cancel, so it must not be read at i = 2.
        if (i < 2) {
            EXPECT_EQ(button->text(), Utf8(captions[i]));
        }
        x += buttonWidth + spacing;
    }
    // The text is short, so the button row sets the width, with 8 units of margin on each side:
    // 316 + 2 * 16 = 348 in the example above.
    EXPECT_EQ(form->width(), total + 2 * MulDiv(8, ch.width(), 4));
    // Escape presses the cancel button, or else No, or else OK.
    form->reject();
    EXPECT_EQ(form->result(), mrCancel);
    auto yesNo = CreateMessageDialog("?", mtConfirmation, Buttons({mbYes, mbNo}), 0, 10, 0, -1);
    yesNo->reject();
    EXPECT_EQ(yesNo->result(), mrNo);
}

TEST_F(DialogTest, LongMessageWrapsAtHalfTheScreenWidth) {
    QString text;
    for (int i = 0; i < 80; ++i)
        text += "дълъг текст ";
    auto form = CreateMessageDialog(text, mtInformation, Buttons({mbOK}), 0, 10, 0, mbOK);
    const auto* message = form->findChild<QLabel*>("Message");
    const int half = QApplication::primaryScreen()->geometry().width() / 2;
    EXPECT_LE(message->width(), half);
    // The lower bound shows that the text is wrapped near the limit and not squeezed into a narrow
    // column.
    EXPECT_GT(message->width(), half / 2);
    EXPECT_GT(message->height(), 3 * QFontMetrics(form->font()).height());
}

TEST_F(DialogTest, CountdownCaptionAndSelfClosingWithTheDefaultResult) {
    auto form = CreateMessageDialog("x", mtInformation, Buttons({mbOK}), 15, 10, 0, mbOK);
    EXPECT_EQ(form->DefaultButton()->text(), "OK (15)");
    EXPECT_EQ(form->DefaultCaption(), "OK");
    // Milliseconds: 15 * 1000 and 500 more. A countdown of 1 is thus 1500, and the check below
    // allows 100 less.
    EXPECT_EQ(form->Countdown(), 15500);

    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(ShowInformation("Актуализирането завърши успешно!", 1), mrOk);
    EXPECT_GE(elapsed.elapsed(), 1400);

    // Without a default button there is no result to close with, so the countdown of 5 is dropped
    // and the caption stays plain.
    auto noDefault = CreateMessageDialog("x", mtWarning, Buttons({mbOK}), 5, 10, 0, -1);
    EXPECT_EQ(noDefault->findChild<QPushButton*>("OK")->text(), "OK");
    EXPECT_EQ(noDefault->Countdown(), 0);
}

TEST_F(DialogTest, UnattendedDialogsGetACountdown) {
    MsgOptions().UnattendedTimeout = 1;
    EXPECT_EQ(ShowErrorMessage("Грешка при свързване"), mrOk);
    // No default is passed, and the dialog still answers Yes although No is written first.
    EXPECT_EQ(MessageDialog("?", mtConfirmation, Buttons({mbNo, mbYes})), mrYes);
}

TEST_F(DialogTest, PressingOnTheSurfaceMovesTheWindow) {
    auto form = CreateMessageDialog("drag me", mtInformation, Buttons({mbOK}), 0, 10, 0, mbOK);
    form->show();
    auto* message = form->findChild<QLabel*>("Message");
    const QPoint start = form->pos();
    const QPoint local(5, 5);
    const QPoint global = message->mapToGlobal(local);
    // The events go to the label, because the drag has to work from a child widget too. sendEvent
    // delivers at once, so the new position can be checked without an event loop.
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(message, &press);
    // A move is caused by no button; the one held down stands in the second button argument.
    QMouseEvent moveEvent(QEvent::MouseMove, local + QPoint(30, 20), global + QPoint(30, 20),
                          Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(message, &moveEvent);
    QMouseEvent release(QEvent::MouseButtonRelease, local + QPoint(30, 20), global + QPoint(30, 20),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(message, &release);
    EXPECT_EQ(form->pos(), start + QPoint(30, 20));
    form->hide();
}
