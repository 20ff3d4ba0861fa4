/*
 * Tests what the window keeps and shows of a run: log lines, extraction progress and support
 * contacts, and after them the fixed date and number formats. AddLog appends to Run().LogLines and
 * puts a visible line on top of the window's log as well. It also pumps events while it writes, so
 * an event handler can call it again in the middle of a line. LogReceiver brings about that case,
 * triggered by a posted LogEvent.
 */
#include "RunFixture.h"

#include "updaterun/core/RunLocale.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <climits>

using updaterun::TUpdateForm;

namespace {

// An event whose handler writes a log line.
class LogEvent : public QEvent {
public:
    LogEvent() : QEvent(QEvent::User) {}
};

class LogReceiver : public QObject {
public:
    explicit LogReceiver(TUpdateForm& form) : form_(form) {}
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        // Read before AddLog, so it tells whether the form was already writing a line when the
        // event arrived.
        busyWhenHandled = form_.LogBusy();
        form_.AddLog("inner", true);
        return true;
    }
    bool busyWhenHandled = false;

private:
    TUpdateForm& form_;
};

} // namespace

TEST_F(RunFixture, LogLinesCarryTheTimeAndVisibleOnesGoOnTop) {
    auto form = MakeForm();
    // The new lines are counted from here, so lines already in the log do not matter.
    const size_t before = form->Run().LogLines.size();
    form->AddLog("first", true);
    form->AddLog("marker 401", false);
    form->AddLog("second", true);
    const auto& lines = form->Run().LogLines;
    ASSERT_EQ(lines.size(), before + 3);
    const QRegularExpression format(R"(^\[\d\d:\d\d:\d\d\] first$)");
    EXPECT_TRUE(format.match(QString::fromStdString(lines[before])).hasMatch()) << lines[before];
    EXPECT_TRUE(lines[before + 1].ends_with("] marker 401"));
    const QStringList visible = form->VisibleLog();
    ASSERT_GE(visible.size(), 3);
    EXPECT_TRUE(visible[0].endsWith("] second"));
    EXPECT_TRUE(visible[1].endsWith("] first"));
    EXPECT_TRUE(visible.filter("marker 401").isEmpty());
    EXPECT_FALSE(form->LogBusy());
}

TEST_F(RunFixture, ALineWrittenWhileAnotherIsBeingWrittenIsDroppedAfterTheWait) {
    auto form = MakeForm();
    // Events left over from making the form are handled first, so that they do not mix with the
    // test's own event.
    Settle();
    LogReceiver receiver(*form);
    const size_t before = form->Run().LogLines.size();
    // Posted rather than sent, so it waits in the queue until AddLog pumps events. The queue owns
    // the event and deletes it.
    QCoreApplication::postEvent(&receiver, new LogEvent);
    form->AddLog("outer", true); // its one pump delivers the event
    EXPECT_TRUE(receiver.busyWhenHandled);
    ASSERT_EQ(form->Run().LogLines.size(), before + 1);
    EXPECT_TRUE(form->Run().LogLines.back().ends_with("] outer"));
    EXPECT_FALSE(form->LogBusy());
    // Outside a line being written, the same handler writes normally.
    QCoreApplication::postEvent(&receiver, new LogEvent);
    Settle();
    EXPECT_FALSE(receiver.busyWhenHandled);
    EXPECT_TRUE(form->Run().LogLines.back().ends_with("] inner"));
}

TEST_F(RunFixture, ExtractionProgress) {
    auto form = MakeForm();
    // With true the number is the total and the bar goes back to 0; with false it is the position
    // reached.
    form->ReportExtractProgress(true, 1000);
    EXPECT_EQ(form->ProgressBar->maximum(), 1000);
    EXPECT_EQ(form->ProgressBar->value(), 0);
    form->ReportExtractProgress(false, 250);
    EXPECT_EQ(form->ProgressBar->value(), 250);
    // Sizes beyond the bar's int range are scaled down together.
    const std::int64_t big = std::int64_t(INT_MAX) * 8;
    // Eight times INT_MAX does not fit the bar, so total and position have to shrink by the same
    // factor for half of it to show as 0.5. The tolerance leaves room for rounding.
    form->ReportExtractProgress(true, big);
    EXPECT_LE(form->ProgressBar->maximum(), INT_MAX);
    form->ReportExtractProgress(false, big / 2);
    EXPECT_NEAR(double(form->ProgressBar->value()) / form->ProgressBar->maximum(), 0.5, 0.001);
}

TEST_F(RunFixture, SupportContactsFromTheSettings) {
    WriteSettings("[Support]\nWeb=www.example.org\nEmail=help@example.org\nPhone=+359 2 1\n"
                  "Messenger=vx.help\n");
    auto form = MakeForm();
    EXPECT_EQ(updaterun::SupportContacts(form->Run().Settings),
              "интернет адрес: www.example.org\r\n"
              "e-mail: help@example.org\r\n"
              "телефон: +359 2 1\r\n"
              "Skype потребител: vx.help");
}

TEST(RunLocale, FormatsDoNotDependOnTheUsersLocale) {
    updaterun::FixRegionalSettings();
    EXPECT_EQ(updaterun::RunDateText(QDate(2024, 3, 5)), "05/03/2024");
    EXPECT_EQ(updaterun::RunTimeText(QTime(7, 8, 9)), "07:08:09");
    EXPECT_EQ(updaterun::RunNumberText(1234567.891, 2), "1 234 567.89");
    EXPECT_EQ(updaterun::RunNumberText(-1234.5, 1), "-1 234.5");
    EXPECT_EQ(updaterun::RunNumberText(999, 0), "999");
    // The value rounds to zero and has to lose its minus sign, where printf would give -0.0.
    EXPECT_EQ(updaterun::RunNumberText(-0.001, 1), "0.0");
    // printf follows the C library's locale and would write 1,50 under one with a decimal comma.
    // QLocale() below follows Qt's own default, which is set separately.
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 1.5);
    EXPECT_STREQ(text, "1.50");
    EXPECT_EQ(QString::number(2.25), "2.25");
    EXPECT_EQ(QLocale().toString(1.5, 'f', 1), "1.5");
}
