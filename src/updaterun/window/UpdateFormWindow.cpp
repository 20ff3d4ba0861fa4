// The window of the run: its components and their look.
#include "updaterun/window/NewMainForm.h"

#include "support/dialogs/GradientWidgets.h"
#include "support/dialogs/QtChild.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace updaterun {

// Builds the whole window in one pass: a gradient panel fills the form edge to edge, and a column
// inside it stacks the step caption, notices, bars and a read-only text area. The pointers stored
// here are what the step methods later use to change the caption or hide the wait notice, so this
// has to run before them.
void TUpdateForm::BuildWindow() {
    resize(400, 300);
    setMinimumSize(375, 250);
    setWindowTitle("Автоматична актуализация");

    auto* outer = support::QtChild<QVBoxLayout>(this);
    outer->setContentsMargins(0, 0, 0, 0);
    XiPanel4 = support::QtChild<support::TGradientPanel>(this);
    XiPanel4->setObjectName("XiPanel4");
    XiPanel4->SetColors(support::PanelScheme(1));
    outer->addWidget(XiPanel4);

    auto* layout = support::QtChild<QVBoxLayout>(XiPanel4);
    layout->setContentsMargins(10, 8, 10, 10);
    layout->setSpacing(6);

    labUpdateInfo = support::QtChild<QLabel>(XiPanel4);
    labUpdateInfo->setObjectName("labUpdateInfo");
    // The bold copy is kept because the red warning further down uses the same font.
    QFont bold = labUpdateInfo->font();
    bold.setBold(true);
    labUpdateInfo->setFont(bold);
    labUpdateInfo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    labUpdateInfo->setWordWrap(true);
    layout->addWidget(labUpdateInfo);

    labBottom =
        support::QtChild<QLabel>("Моля изчакайте докато актуализирането приключи...", XiPanel4);
    labBottom->setObjectName("labBottom");
    labBottom->setAlignment(Qt::AlignHCenter);
    layout->addWidget(labBottom);

    Progress = support::QtChild<QProgressBar>(XiPanel4);
    Progress->setObjectName("Progress");
    Progress->setRange(0, 0); // marquee: animates without a position
    Progress->setTextVisible(false);
    Progress->setFixedHeight(16);
    layout->addWidget(Progress);

    Label1 = support::QtChild<QLabel>("Моля не стартирайте сървъра!", XiPanel4);
    Label1->setObjectName("Label1");
    Label1->setFont(bold);
    Label1->setAlignment(Qt::AlignHCenter);
    QPalette red = Label1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(red);
    layout->addWidget(Label1);

    ProgressBar = support::QtChild<QProgressBar>(XiPanel4);
    ProgressBar->setObjectName("ProgressBar");
    // Starts full at 100 of 100, unlike the marquee above, which has no position.
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(100);
    ProgressBar->setTextVisible(false);
    ProgressBar->setFixedHeight(6);
    layout->addWidget(ProgressBar);

    richInfo = support::QtChild<QPlainTextEdit>(XiPanel4);
    richInfo->setObjectName("richInfo");
    richInfo->setReadOnly(true);
    richInfo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Stretch 1 gives the text area the extra height when the window grows; the other rows were
    // added without a stretch.
    layout->addWidget(richInfo, 1);

    // Without a screen the window keeps its default position. On a free area of 1920x1080 at 0,0
    // the centres are (959, 539) and (199, 149), so the 400x300 window moves to (760, 390).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace updaterun
