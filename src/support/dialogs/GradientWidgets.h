#pragma once

// The skinned look of the window and the dialogs: a panel painted with a
// vertical two-colour gradient, and push buttons painted the same way.

#include "support/dialogs/ColorSchemes.h"

#include <QPushButton>
#include <QWidget>

namespace support {

class TGradientPanel : public QWidget {
    Q_OBJECT
public:
    explicit TGradientPanel(QWidget* Parent = nullptr);

    void SetColors(const TPanelColors& Colors);
    const TPanelColors& Colors() const { return colors_; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TPanelColors colors_;
};

class TGradientButton : public QPushButton {
    Q_OBJECT
public:
    explicit TGradientButton(const QString& Caption, QWidget* Parent = nullptr);

    void SetColors(const TButtonColors& Colors);
    const TButtonColors& Colors() const { return colors_; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TButtonColors colors_;
};

} // namespace support
