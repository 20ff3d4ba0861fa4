// The log of the run and the two progress bars.
#include "updaterun/NewMainForm.h"

#include "support/PrintableText.h"
#include "updaterun/RunLocale.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextCursor>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <fmt/format.h>

namespace updaterun {

namespace {

constexpr int kWaitPasses = 11;
constexpr int kPumpsPerPass = 1000;
// Where a many-line text goes on in standard output.
constexpr char kContinuedLine[] = "\n  ";

// Clears a flag on every way out of a scope.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
};

} // namespace

void TUpdateForm::AddLog(const std::string& Text, bool Visible) {
    // A line written while another is being written waits a bounded time.
    for (int pass = 0; pass < kWaitPasses && LogBusy_; ++pass)
        for (int pump = 0; pump < kPumpsPerPass && LogBusy_; ++pump)
            QCoreApplication::processEvents();
    if (LogBusy_) return;
    // A notice of the log hook (the log file cannot be written) follows as a
    // line of its own once this one is done.
    std::string notice;
    {
        FlagGuard busy(LogBusy_);
        const std::string stamp =
            fmt::format("[{}]", RunTimeText(QTime::currentTime()).toStdString());
        const std::string line = fmt::format("{} {}", stamp, Text);
        Run_.LogLines.push_back(line);
        if (Setup_.Steps.LogLineWritten) notice = Setup_.Steps.LogLineWritten(line);
        if (Visible) {
            // The visible log also goes to standard output, so a run started
            // from a terminal or a script leaves its account behind. Control
            // characters of outside texts are escaped there, and the further
            // lines of a many-line text are indented: no text can pass for a
            // log line of its own.
            std::fprintf(stdout, "%s\n",
                         support::PrintableText(line, {kContinuedLine, true}).c_str());
            std::fflush(stdout);
            const QString shown = QString::fromStdString(line).replace("\r\n", "\n");
            if (richInfo->document()->isEmpty()) {
                richInfo->setPlainText(shown);
            } else {
                QTextCursor cursor(richInfo->document());
                cursor.movePosition(QTextCursor::Start);
                cursor.insertText(shown + "\n");
            }
        }
        QCoreApplication::processEvents();
    }
    if (!notice.empty()) AddLog(notice, true);
}

QStringList TUpdateForm::VisibleLog() const {
    const QString text = richInfo->toPlainText();
    return text.isEmpty() ? QStringList() : text.split('\n');
}

void TUpdateForm::ReportExtractProgress(bool IsTotal, std::int64_t Value) {
    QCoreApplication::processEvents();
    // The bar counts in int; large counts are scaled down to fit.
    if (IsTotal) ProgressMax_ = Value > 0 ? Value : 0;
    int shift = 0;
    while ((ProgressMax_ >> shift) > INT_MAX)
        ++shift;
    if (IsTotal) {
        ProgressBar->setMaximum(static_cast<int>(ProgressMax_ >> shift));
        ProgressBar->setValue(0);
    } else {
        const std::int64_t position = std::clamp<std::int64_t>(Value, 0, ProgressMax_);
        ProgressBar->setValue(static_cast<int>(position >> shift));
    }
}

bool TUpdateForm::MarqueeRunning() const {
    return Progress->maximum() == 0;
}

void TUpdateForm::StopMarquee() {
    Progress->setRange(0, 100);
    Progress->setValue(0);
}

void TUpdateForm::ReportDownloadProgress(std::int64_t Total, std::int64_t Position, double Speed,
                                         int SecondsLeft) {
    // The bottom line tells how far the download is; the bar keeps its marquee.
    std::string text = Total > 0
                           ? fmt::format("Изтеглени {} от {} KB", Position / 1024, Total / 1024)
                           : fmt::format("Изтеглени {} KB", Position / 1024);
    if (Speed > 0) text += fmt::format(", {:.0f} KB/s", Speed);
    if (SecondsLeft >= 0) text += fmt::format(", остават {} s", SecondsLeft);
    // A resumed download says so above its progress until it ends.
    if (ResumedFrom_ >= 0) text = DownloadResumeText(ResumedFrom_) + "\n" + text;
    labBottom->setText(QString::fromStdString(text));
}

void TUpdateForm::ReportDownloadResume(std::int64_t From) {
    ResumedFrom_ = From;
    labBottom->setText(QString::fromStdString(DownloadResumeText(From)));
}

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

} // namespace updaterun
