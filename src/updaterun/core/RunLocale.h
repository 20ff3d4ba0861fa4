#pragma once

// Number and date formatting of the run, the same on every machine: "." as
// the decimal separator, a blank between thousands, dates as dd/mm/yyyy and
// times as hh:mm:ss.

#include <QDate>
#include <QString>
#include <QTime>

namespace updaterun {

// Makes the process's C and Qt formatting independent of the user's locale.
void FixRegionalSettings();

QString RunDateText(const QDate& Date);
QString RunTimeText(const QTime& Time);
// Digits grouped by three with blanks, Decimals places after a ".".
QString RunNumberText(double Value, int Decimals);

} // namespace updaterun
