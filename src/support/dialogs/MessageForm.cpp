/*
 * Builds the message form and runs its countdown, dragging and closing. CreateMessageDialog
 * measures the text, derives the sizes from the font, places the child widgets by hand and stores
 * each button's result in its "modalResult" property. reject and Tick later read that property
 * from cancelButton_ and defaultButton_, which the builder sets once the buttons exist. The
 * countdown is started while building, but its ticks arrive only when an event loop runs.
 */
#include "support/dialogs/MessageForm.h"

#include "support/dialogs/GradientWidgets.h"
#include "support/dialogs/QtChild.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <cmath>

// The icons live in the library's resources; a static library must load them
// explicitly (outside any namespace).
static void LoadDialogResources() {
    // The initialiser of the static runs once, at the first dialog; later calls find the resources
    // registered.
    static const bool loaded = [] {
        Q_INIT_RESOURCE(messdlgs);
        return true;
    }();
    (void)loaded;
}

namespace support {

namespace {

// Serves both as the timer interval and as the amount Tick subtracts, so the countdown keeps to
// real time.
constexpr int kTickMs = 100;

// Rounded multiply-divide.
int MulDiv(int a, int b, int c) {
    // The product is formed in double, so it cannot overflow int, and halves round away from zero:
    // MulDiv(50, 7, 4) is 87.5 and gives 88. c must not be 0.
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

const char* IconResource(TMsgDlgType Type) {
    switch (Type) {
    case mtWarning:
        return ":/ICO/MessDlgIcon01";
    case mtError:
        return ":/ICO/MessDlgIcon02";
    case mtInformation:
        return ":/ICO/MessDlgIcon03";
    case mtConfirmation:
        return ":/ICO/MessDlgIcon04";
    default:
        // No icon: the caller then also leaves out the space for it.
        return nullptr;
    }
}

QRect ScreenGeometry() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a fixed size still gives the wrapping and the centring something
    // to work with.
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

} // namespace

QSize AverageCharSize(const QFont& Font) {
    const QFontMetrics metrics(Font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Integer division drops the fraction: 52 letters measuring 390 pixels give a width of 7.
    return {metrics.horizontalAdvance(letters) / 52, metrics.height()};
}

TMessageForm::TMessageForm(QWidget* Parent) : QDialog(Parent) {
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &TMessageForm::Tick);
    // The form filters its own events too, so a press on its bare surface starts a drag just as
    // one on a draggable child does.
    installEventFilter(this);
}

// QDialog calls this for the Escape key and for closing the window. The dialog then ends with the
// result of cancelButton_; without such a button, as with Abort, Retry and Ignore, the call does
// nothing and the dialog stays open.
void TMessageForm::reject() {
    if (cancelButton_) done(cancelButton_->property("modalResult").toInt());
}

void TMessageForm::StartCountdown(QPushButton* Button, int Milliseconds) {
    if (!Button || Milliseconds <= 0) return;
    // The plain caption is kept because each update appends the seconds to it; reading the
    // button's text back would pile up suffixes.
    defaultCaption_ = Button->text();
    countdown_ = Milliseconds;
    ShowCountdownCaption();
    timer_.start();
}

void TMessageForm::ShowCountdownCaption() {
    // Writes through defaultButton_, so that must be set before StartCountdown. Whole seconds are
    // cut, not rounded: 4900 shows 4 and 900 shows 0.
    defaultButton_->setText(defaultCaption_ + " (" + QString::number(countdown_ / 1000) + ")");
}

void TMessageForm::Tick() {
    // A timeout of 5 seconds starts at 5500: 55 ticks bring it to 0 and the 56th closes the
    // dialog, after about 5.6 seconds.
    if (countdown_ > 0) {
        ShowCountdownCaption();
        countdown_ -= kTickMs;
        return;
    }
    timer_.stop();
    done(defaultButton_->property("modalResult").toInt());
}

// Used for the panel, the icon and the message but not for the buttons, whose presses must remain
// clicks.
void TMessageForm::MakeDraggable(QWidget* Widget) {
    Widget->installEventFilter(this);
}

bool TMessageForm::eventFilter(QObject* Watched, QEvent* Event) {
    switch (Event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        if (mouse->button() != Qt::LeftButton) break;
        // The window system moves the window when it can; otherwise follow
        // the mouse ourselves.
        if (windowHandle() && windowHandle()->startSystemMove()) return true;
        dragging_ = true;
        // The distance from the frame's corner to the mouse stays fixed during a drag. A press at
        // 500, 300 on a window at 400, 250 gives 100, 50; with the mouse at 520, 310 the window
        // goes to 420, 260.
        dragOffset_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
        return true;
    }
    case QEvent::MouseMove:
        if (dragging_) {
            move(static_cast<QMouseEvent*>(Event)->globalPosition().toPoint() - dragOffset_);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (dragging_) {
            dragging_ = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(Watched, Event);
}

std::unique_ptr<TMessageForm> CreateMessageDialog(const QString& Msg, TMsgDlgType DlgType,
                                                  TMsgDlgButtons Buttons, int TimeoutSeconds,
                                                  int Language, int HelpContext,
                                                  int DefaultButton) {
    LoadDialogResources();
    const TMsgOptions& options = MsgOptions();
    const TMsgLanguage& language = MsgLanguage(Language);
    auto form = std::make_unique<TMessageForm>();
    form->setObjectName("MessageForm");
    // The extra half second keeps the first number visible: 5 seconds start at 5500, so 5 stays
    // until the value falls below 5000. Zero or a negative timeout gives 0, which StartCountdown
    // ignores.
    const int countdown = TimeoutSeconds > 0 ? TimeoutSeconds * 1000 + 500 : 0;
    form->setFont(options.OwnFont ? options.Font : QApplication::font("QMessageBox"));

    // Surface: the skinned panel, or the form itself.
    QWidget* surface = form.get();
    QColor textColor = form->palette().color(QPalette::WindowText);
    TGradientPanel* panel = nullptr;
    if (options.SkinnedPanel) {
        panel = QtChild<TGradientPanel>(form.get());
        panel->setObjectName("ThePanel");
        // Error dialogs take the rose scheme whatever PanelScheme says; the buttons follow the
        // same rule further down.
        const TPanelColors colors = PanelScheme(
            DlgType == mtError ? kRoseScheme : options.PanelScheme, options.PanelColors);
        panel->SetColors(colors);
        textColor = colors.Text;
        form->MakeDraggable(panel);
        surface = panel;
    } else if (options.GradientBackground) {
        QLinearGradient gradient(0, 0, 0, 1);
        // In this mode the gradient runs from 0 to 1 across whatever it fills, so it can be set
        // before the form's size is known.
        gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
        gradient.setColorAt(0, WinColor(options.GradientFrom));
        gradient.setColorAt(1, WinColor(options.GradientTo));
        QPalette palette = form->palette();
        palette.setBrush(QPalette::Window, gradient);
        form->setPalette(palette);
        form->setAutoFillBackground(true);
    }
    if (!options.DialogBorder) form->setWindowFlag(Qt::FramelessWindowHint);

    // Metrics from the average character.
    const QSize ch = AverageCharSize(form->font());
    const int horzMargin = MulDiv(8, ch.width(), 4);
    const int vertMargin = MulDiv(8, ch.height(), 8);
    const int horzSpacing = MulDiv(10, ch.width(), 4);
    const int vertSpacing = MulDiv(10, ch.height(), 8);
    const int buttonWidth = MulDiv(50, ch.width(), 4);
    const int buttonHeight = MulDiv(14, ch.height(), 8);
    const int buttonSpacing = MulDiv(4, ch.width(), 4);

    // The message as a block wrapped at half the screen width.
    const QRect screen = ScreenGeometry();
    // Half the screen is only the wrapping limit, so a short message gives a narrower block. The
    // height of 0 does not cut the text, since the returned rectangle grows to hold it.
    const QRect textRect = QFontMetrics(form->font())
                               .boundingRect(QRect(0, 0, screen.width() / 2, 0),
                                             Qt::TextWordWrap | Qt::AlignLeft, Msg);

    int textLeft = horzMargin;
    int blockHeight = textRect.height();
    int iconTextWidth = textRect.width();
    if (const char* resource = IconResource(DlgType)) {
        const QPixmap icon(resource);
        auto* image = QtChild<QLabel>(surface);
        image->setObjectName("Image");
        image->setPixmap(icon);
        image->setGeometry(horzMargin, vertMargin, icon.width(), icon.height());
        form->MakeDraggable(image);
        textLeft += icon.width() + horzSpacing;
        iconTextWidth += icon.width() + horzSpacing;
        blockHeight = std::max(blockHeight, icon.height());
    }
    // mtCustom must be tested before the lookup, as Titles has just four entries.
    form->setWindowTitle(DlgType == mtCustom ? QGuiApplication::applicationDisplayName()
                                             : QString::fromUtf8(language.Titles[DlgType]));

    auto* message = QtChild<QLabel>(Msg, surface);
    message->setObjectName("Message");
    message->setWordWrap(true);
    message->setAutoFillBackground(false);
    message->setAttribute(Qt::WA_TranslucentBackground);
    QPalette textPalette = message->palette();
    textPalette.setColor(QPalette::WindowText, textColor);
    message->setPalette(textPalette);
    message->setGeometry(textLeft, vertMargin, textRect.width(), textRect.height());
    form->MakeDraggable(message);

    // Buttons in index order, centred below the block.
    int count = 0;
    for (int b = 0; b < kButtonCount; ++b)
        count += (Buttons >> b) & 1u;
    // The lower bound stops an empty set from yielding a negative gap. Two buttons of 88 with a
    // gap of 7 make 183.
    const int totalWidth = count * buttonWidth + std::max(0, count - 1) * buttonSpacing;
    const int clientWidth = std::max(iconTextWidth, totalWidth) + 2 * horzMargin;
    const int clientHeight = blockHeight + buttonHeight + vertSpacing + 2 * vertMargin;
    form->setFixedSize(clientWidth, clientHeight);
    // No layout manages the panel, so it is stretched over the form by hand.
    if (panel) panel->setGeometry(0, 0, clientWidth, clientHeight);

    const int buttonScheme = DlgType == mtError ? kRoseScheme : options.ButtonScheme;
    int x = (clientWidth - totalWidth) / 2;
    const int y = blockHeight + vertMargin + vertSpacing;
    // Slots of buttons not in the set stay null, which the choice of the cancel and default
    // buttons relies on.
    QPushButton* byIndex[kButtonCount] = {};
    for (int b = 0; b < kButtonCount; ++b) {
        if (!((Buttons >> b) & 1u)) continue;
        const auto button = static_cast<TMsgDlgBtn>(b);
        const QString caption = QString::fromUtf8(language.Buttons[b]);
        QPushButton* push = nullptr;
        if (options.SkinnedButtons) {
            auto* skinned = QtChild<TGradientButton>(caption, surface);
            skinned->SetColors(ButtonScheme(buttonScheme, options.ButtonColors));
            push = skinned;
        } else {
            push = QtChild<QPushButton>(caption, surface);
        }
        push->setObjectName(ButtonName(button));
        push->setProperty("modalResult", ButtonModalResult(button));
        push->setGeometry(x, y, buttonWidth, buttonHeight);
        x += buttonWidth + buttonSpacing;
        // The click handlers need a plain pointer, because the unique_ptr is handed to the caller.
        // As the form is also the context of the connections, they end with it.
        TMessageForm* owner = form.get();
        if (button == mbHelp) {
            // No help system: the help context is only kept on the button.
            push->setProperty("helpContext", HelpContext);
        } else {
            const int result = ButtonModalResult(button);
            QObject::connect(push, &QPushButton::clicked, owner,
                             [owner, result] { owner->done(result); });
        }
        byIndex[b] = push;
    }
    // The first one present answers for Escape and closing: Yes and No give No, and a lone OK
    // gives OK.
    for (TMsgDlgBtn cancel : {mbCancel, mbNo, mbOK}) {
        if (byIndex[cancel]) {
            form->cancelButton_ = byIndex[cancel];
            break;
        }
    }
    // A default outside the range or not in the set is ignored, and then no countdown runs either.
    if (DefaultButton >= 0 && DefaultButton < kButtonCount && byIndex[DefaultButton]) {
        QPushButton* push = byIndex[DefaultButton];
        form->defaultButton_ = push;
        push->setDefault(true);
        push->setFocus();
        form->StartCountdown(push, countdown);
    }

    // Rounded window, only without the panel skin.
    if (options.RoundedWindow && !options.SkinnedPanel) {
        form->setWindowFlag(Qt::FramelessWindowHint);
        int height = clientHeight;
        if (options.DialogBorder) {
            height = std::max(1, height - 35);
            form->setFixedSize(clientWidth, height);
        }
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, clientWidth, height), options.CornerRadius,
                            options.CornerRadius);
        // The mask takes a polygon in whole pixels, so the curve of the corners is approximated in
        // steps.
        form->region_ = QRegion(path.toFillPolygon().toPolygon());
        form->setMask(form->region_);
    }

    // MessageDialog reads this centred position back when just one of its coordinates is given.
    form->move(screen.center() - QPoint(clientWidth / 2, clientHeight / 2));
    return form;
}

} // namespace support
