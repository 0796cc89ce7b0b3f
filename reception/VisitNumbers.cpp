/*
 * Forms visit numbers from a date: visitMonthKey selects the month's rows, nextMonthSerial asks
 * for the next MSNO among them, and mrNumber joins year, month and serial.
 */
#include "VisitNumbers.h"

#include "DataHelpers.h"

#include <QLocale>

namespace vireo {

using namespace Qt::StringLiterals;

QString visitMonthKey(const QDate &visitDate)
{
    // English month names whatever the workstation's language: stored data must not vary.
    return QLocale::c().toString(visitDate, u"MMM-yyyy"_s);
}

int nextMonthSerial(Database &db, const QDate &visitDate)
{
    return int(
        NextNumberWhere(db, u"PHistory"_s, u"MSNO"_s, u"Mont = ?"_s, {visitMonthKey(visitDate)}));
}

QString mrNumber(const QDate &visitDate, int serial)
{
    // Padding only lengthens: 7 becomes 00007, but 100000 would keep six digits, so callers must
    // stay within MaxMonthSerial.
    return visitDate.toString(u"yyyyMM"_s) + u'-' + QString::number(serial).rightJustified(5, u'0');
}

QString noMoreVisitNumbersText(const QDate &visitDate)
{
    return u"No more visit numbers in %1: %2 visits are registered."_s.arg(
        visitMonthKey(visitDate), QLocale(QLocale::English).toString(MaxMonthSerial));
}

QString previewMrNumber(Database &db, const QDate &visitDate)
{
    return mrNumber(visitDate, nextMonthSerial(db, visitDate));
}

} // namespace vireo
