/*
 * Paints a panel and a push button from a colour set that each widget stores itself. Both start
 * with scheme 4; SetColors replaces the set and asks for a repaint, and paintEvent reads the
 * stored colours afresh, so no brush or gradient has to be kept in step with them.
 */
#include "support/dialogs/GradientWidgets.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace support {

TGradientPanel::TGradientPanel(QWidget* Parent) : QWidget(Parent), colors_(PanelScheme(4)) {}

void TGradientPanel::SetColors(const TPanelColors& Colors) {
    colors_ = Colors;
    update();
}

void TGradientPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, colors_.Top);
    gradient.setColorAt(1, colors_.Bottom);
    painter.fillRect(rect(), gradient);
}

TGradientButton::TGradientButton(const QString& Caption, QWidget* Parent)
    : QPushButton(Caption, Parent), colors_(ButtonScheme(4)) {}

void TGradientButton::SetColors(const TButtonColors& Colors) {
    colors_ = Colors;
    update();
}

void TGradientButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool down = isDown();
    const bool hot = underMouse() && isEnabled();
    // A pressed button swaps the two gradient ends, which together with the one-pixel text shift
    // below makes it look sunken.
    QColor top = down ? colors_.Bottom : colors_.Top;
    QColor bottom = down ? colors_.Top : colors_.Bottom;
    if (hot && !down) {
        top = top.lighter(106);
        bottom = bottom.lighter(110);
    }
    // The half-pixel inset keeps a one-pixel border inside the widget: a 100 by 30 button gets a
    // box from 0.5, 0.5 to 99.5, 29.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 3, 3);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillPath(shape, gradient);
    painter.setPen(QPen(colors_.Border, isDefault() || hasFocus() ? 2 : 1));
    painter.drawPath(shape);
    painter.setPen(isEnabled() ? colors_.Text : colors_.Border);
    painter.drawText(rect().translated(down ? 1 : 0, down ? 1 : 0), Qt::AlignCenter, text());
}

} // namespace support
