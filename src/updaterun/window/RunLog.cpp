// The window's log and its two progress bars.
#include "updaterun/window/NewMainForm.h"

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

void TUpdateForm::AddLog(const std::string& Text, bool Visible) {
    Machine_.AddLog(Text, Visible);
}

void TUpdateForm::ShowLogLine(const std::string& Line) {
    // The visible log also goes to standard output, so a run started from a
    // terminal or a script leaves its account behind.
    std::fprintf(stdout, "%s\n", OutputLine(Line).c_str());
    std::fflush(stdout);
    const QString shown = QString::fromStdString(Line).replace("\r\n", "\n");
    if (richInfo->document()->isEmpty()) {
        richInfo->setPlainText(shown);
    } else {
        QTextCursor cursor(richInfo->document());
        cursor.movePosition(QTextCursor::Start);
        cursor.insertText(shown + "\n");
    }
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
    std::string text = DownloadProgressText(Total, Position, Speed, SecondsLeft);
    // A resumed download says so above its progress until it ends.
    if (ResumedFrom_ >= 0) text = DownloadResumeText(ResumedFrom_) + "\n" + text;
    labBottom->setText(QString::fromStdString(text));
}

void TUpdateForm::ReportDownloadResume(std::int64_t From) {
    ResumedFrom_ = From;
    labBottom->setText(QString::fromStdString(DownloadResumeText(From)));
}

} // namespace updaterun
