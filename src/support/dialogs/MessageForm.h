#pragma once

// The modal form of the message dialogs and the routine that builds it.

#include "support/dialogs/MessDlgs.h"

#include <QDialog>
#include <QRegion>
#include <QTimer>
#include <memory>

class QPushButton;

namespace support {

class TMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TMessageForm(QWidget* Parent = nullptr);

    QPushButton* DefaultButton() const { return defaultButton_; }
    // Caption of the default button without the countdown.
    const QString& DefaultCaption() const { return defaultCaption_; }
    // Milliseconds left before the default button presses itself.
    int Countdown() const { return countdown_; }

    void reject() override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    friend std::unique_ptr<TMessageForm> CreateMessageDialog(const QString&, TMsgDlgType,
                                                             TMsgDlgButtons, int, int, int, int);

    void StartCountdown(QPushButton* Button, int Milliseconds);
    void Tick();
    void ShowCountdownCaption();
    // A press on the surface moves the window.
    void MakeDraggable(QWidget* Widget);

    QRegion region_;
    QString defaultCaption_;
    int countdown_ = 0;
    QTimer timer_;
    QPushButton* defaultButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    bool dragging_ = false;
    QPoint dragOffset_;
};

// Builds the dialog (not shown): the metrics, icon, message, buttons and
// countdown described by the arguments. Language out of range gives English.
std::unique_ptr<TMessageForm> CreateMessageDialog(const QString& Msg, TMsgDlgType DlgType,
                                                  TMsgDlgButtons Buttons, int TimeoutSeconds,
                                                  int Language, int HelpContext, int DefaultButton);

// Size of the average character (of the 52 Latin letters) of a font.
QSize AverageCharSize(const QFont& Font);

} // namespace support
