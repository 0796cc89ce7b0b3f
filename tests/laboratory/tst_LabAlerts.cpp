// Alerts of old lab invoices, on the engine of this run.
#include "DataHelpers.h"
#include "LabAlerts.h"
#include "Schema.h"
#include "TestDatabase.h"

#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

class tst_LabAlerts : public QObject
{
    Q_OBJECT

private slots:
    void alertsOlderThanThirtyDaysGo();
};

void tst_LabAlerts::alertsOlderThanThirtyDaysGo()
{
    TestDatabase test;
    Database &db = test.db();
    const QDate today(2026, 12, 13);
    schema::initDatabase(db, {u"/tmp/"_s, {}, today});
    // Dates across a month and a year boundary, where comparing them as text would go wrong.
    const QList<std::pair<QDate, bool>> invoices {
        {QDate(2025, 12, 20), false},
        {QDate(2026, 11, 12), false},
        {QDate(2026, 11, 13), true},
        {QDate(2026, 12, 1), true},
        {today, true},
    };
    int number = 0;
    for (const auto &[date, kept] : invoices) {
        ++number;
        db.exec(u"INSERT INTO Lab (InvNo, PRNo, Dat) VALUES (?, '1', ?)"_s, {number, date});
        db.exec(u"INSERT INTO TestAlert (InvNo, Code, Sav) VALUES (?, 'CBC', 0)"_s, {number});
    }
    // An alert whose invoice is gone is not this purge's business.
    db.exec(u"INSERT INTO TestAlert (InvNo, Code, Sav) VALUES (99, 'CBC', 1)"_s);

    purgeOldAlerts(db, today);
    QStringList left;
    QSqlQuery q = db.exec(u"SELECT InvNo FROM TestAlert ORDER BY InvNo"_s);
    while (q.next())
        left << q.value(0).toString();
    QCOMPARE(left, (QStringList {u"3"_s, u"4"_s, u"5"_s, u"99"_s}));
}

QTEST_GUILESS_MAIN(tst_LabAlerts)
#include "tst_LabAlerts.moc"
