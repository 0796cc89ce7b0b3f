#pragma once

// Documents of the pharmacy written straight into their tables, for report tests: one line
// each, dates bound as dates.
#include "db/Database.h"

#include <QDate>

namespace vireo::test {

struct StockMove
{
    // P purchase, R purchase return, I issue, J issue return, S sale, T sale return.
    char kind;
    QDate date;
    qint64 number;
    QString code;
    qint64 qty;
    qint64 extra = 0; // bonus packs (P, R) or loose pieces (S, T)
    qint64 section = 2; // of an issue or issue return
    QString net = QStringLiteral("0");
};

// Writes the document's header unless it is there, and gives its next line's serial.
inline qint64 nextLineOf(Database &db, const QString &header, const QString &lines,
    const QString &key, qint64 number, const QString &insertHeader, const QVariantList &values)
{
    using namespace Qt::StringLiterals;
    if (!db.exec(u"SELECT %2 FROM %1 WHERE %2 = ?"_s.arg(header, key), {number}).next())
        db.exec(insertHeader, values);
    return db.scalar(u"SELECT COUNT(*) FROM %1 WHERE %2 = ?"_s.arg(lines, key), {number})
               ->toLongLong() +
        1;
}

inline void addMovement(Database &db, const StockMove &m)
{
    using namespace Qt::StringLiterals;
    const QString tag = u"%1-%2"_s.arg(QChar::fromLatin1(m.kind)).arg(m.number);
    switch (m.kind) {
    case 'P':
    case 'R': {
        const QString header = m.kind == 'P' ? u"PurchM"_s : u"PRetM"_s;
        const QString lines = m.kind == 'P' ? u"Purchase"_s : u"PReturn"_s;
        const qint64 sno = nextLineOf(db, header, lines, u"Crd"_s, m.number,
            u"INSERT INTO %1 (Crd, RNDT, Dat, SID) VALUES (?, ?, ?, 5)"_s.arg(header),
            {m.number, tag, m.date});
        db.exec(u"INSERT INTO %1 (SNO, Crd, Code, Name, Batch, Qty, Bon, Net) VALUES (?, ?, ?, "
                "(SELECT Name FROM Stock WHERE Code = ?), 'B1', ?, ?, ?)"_s.arg(lines),
            {sno, m.number, m.code, m.code, m.qty, m.extra, m.net});
        break;
    }
    case 'S':
    case 'T': {
        const QString header = m.kind == 'S' ? u"InvM"_s : u"InvR"_s;
        const QString lines = m.kind == 'S' ? u"Invoice"_s : u"InvoiceR"_s;
        const qint64 sno = nextLineOf(db, header, lines, u"InvNo"_s, m.number,
            u"INSERT INTO %1 (InvNo, RNDT, Dat) VALUES (?, ?, ?)"_s.arg(header),
            {m.number, tag, m.date});
        db.exec(u"INSERT INTO %1 (SNO, InvNo, Code, Name, Batch, Qty, Units, Net) VALUES (?, ?, "
                "?, (SELECT Name FROM Stock WHERE Code = ?), 'B1', ?, ?, ?)"_s.arg(lines),
            {sno, m.number, m.code, m.code, m.qty, m.extra, m.net});
        break;
    }
    case 'I':
    case 'J': {
        const QString header = m.kind == 'I' ? u"IssueM"_s : u"IssRM"_s;
        const QString lines = m.kind == 'I' ? u"IssueDet"_s : u"IssRetDet"_s;
        const QString key = m.kind == 'I' ? u"IssNo"_s : u"IRNo"_s;
        const QString date = m.kind == 'I' ? u"IssDate"_s : u"IRDate"_s;
        const qint64 sno = nextLineOf(db, header, lines, key, m.number,
            u"INSERT INTO %1 (%2, %3, IssID) VALUES (?, ?, ?)"_s.arg(header, key, date),
            {m.number, m.date, m.section});
        db.exec(u"INSERT INTO %1 (%2, SNO, Code, Qty) VALUES (?, ?, ?, ?)"_s.arg(lines, key),
            {m.number, sno, m.code, m.qty});
        break;
    }
    default:
        qFatal("unknown movement %c", m.kind);
    }
}

} // namespace vireo::test
