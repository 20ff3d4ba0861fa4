/*
 * Fixes C and Qt formatting process-wide and builds the run's date, time and number texts from
 * fixed patterns.
 */
#include "updaterun/core/RunLocale.h"

#include <QLocale>
#include <QRegularExpression>
#include <clocale>

namespace updaterun {

void FixRegionalSettings() {
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    QLocale::setDefault(QLocale::c());
}

QString RunDateText(const QDate& Date) {
    return Date.toString(QStringLiteral("dd/MM/yyyy"));
}

QString RunTimeText(const QTime& Time) {
    return Time.toString(QStringLiteral("HH:mm:ss"));
}

QString RunNumberText(double Value, int Decimals) {
    QString text = QString::number(Value < 0 ? -Value : Value, 'f', Decimals);
    const qsizetype point = text.indexOf('.');
    qsizetype digits = point < 0 ? text.size() : point;
    // 1234567.5 with two decimals gets blanks at 4, then 1: "1 234 567.50".
    for (qsizetype at = digits - 3; at > 0; at -= 3)
        text.insert(at, ' ');
    // -0.004 with two decimals becomes "0.00", without a minus.
    return Value < 0 && text.contains(QRegularExpression("[1-9]")) ? "-" + text : text;
}

} // namespace updaterun
