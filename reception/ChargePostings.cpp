/*
 * Keeps one workstation's save of a visit's charges from overwriting another's. The caller holds
 * postings read by storedPostings(), passes them to checkHeld() before writing, and stampSave()
 * records who saved, which a later check uses to name the other workstation.
 */
#include "ChargePostings.h"

#include "Clock.h"

#include <QDateTime>

namespace vireo {

using namespace Qt::StringLiterals;

ChargesChangedElsewhere::ChargesChangedElsewhere(const QString &workstation)
    : CommandRefused(u"Changed"_s, ChargesChangedText.arg(workstation))
    , m_workstation(workstation)
{ }

void requireRight(Right right)
{
    if (!currentUser().rights.has(right))
        throw CommandRefused(refusalTitle(Refusal::NotGranted), refusalText(Refusal::NotGranted));
}

namespace charges {

QString untaggedTag(qint64 serial)
{
    return u"#"_s + QString::number(serial);
}

// Keys are lower-case tags. With serials 12 and 15 both tagged "Ab", the rows become "ab" and
// "#15"; the order by SNO lets the lowest serial keep the tag on every read.
HeldPostings storedPostings(Database &db, const QString &mrNumber, int location)
{
    HeldPostings stored;
    QSqlQuery rows =
        db.exec(u"SELECT SNO, TmpRNDT, ACTNo, SNO2, Details, Amount, Disc, AmountIn, Qty "
                "FROM PAccount WHERE PRNo = ? AND LOC = ? ORDER BY SNO"_s,
            {mrNumber, location});
    while (rows.next()) {
        const qint64 serial = rows.value(0).toLongLong();
        QString tag = rows.value(1).toString().trimmed();
        if (tag.isEmpty() || stored.contains(tag.toLower()))
            tag = untaggedTag(serial);
        stored.insert(tag.toLower(),
            {serial, rows.value(2).toInt(), rows.value(3).toLongLong(), rows.value(4).toString(),
                moneyOrZero(rows.value(5)), moneyOrZero(rows.value(6)), moneyOrZero(rows.value(7)),
                rows.value(8).toLongLong()});
    }
    return stored;
}

// Call it inside the saving transaction, as a row lock taken by the first query lasts no longer
// than that.
HeldPostings checkHeld(
    Database &db, const QString &mrNumber, int location, const HeldPostings &held)
{
    QSqlQuery visit =
        db.exec(u"SELECT ChargesBy FROM PHistory WHERE PRNo = ?"_s + db.dialect().forUpdateClause(),
            {mrNumber});
    if (!visit.next())
        throw CommandRefused(u"Changed"_s, ChargesVisitGoneText);
    const QString lastSaver = visit.value(0).toString();
    // Ends the first result before more queries run on the connection.
    visit.finish();
    const HeldPostings stored = storedPostings(db, mrNumber, location);
    // Matched by serial because a row's tag key can change. The pointers lead into stored, which
    // must stay unmodified meanwhile.
    QHash<qint64, const HeldPosting *> bySerial;
    for (const HeldPosting &posting : stored)
        bySerial.insert(posting.serial, &posting);
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        const HeldPosting *now = bySerial.value(it->serial);
        if (!now) {
            // Removed: its remover is the last save of the visit's charges.
            throw ChargesChangedElsewhere(
                lastSaver.isEmpty() ? QStringLiteral("another workstation") : lastSaver);
        }
        if (!(*now == *it)) {
            // The row's own CompN is closer to the change than the visit's last saver, so it goes
            // first.
            const QString writer =
                db.scalar(u"SELECT CompN FROM PAccount WHERE SNO = ?"_s, {it->serial})
                    .value_or(QVariant())
                    .toString();
            throw ChargesChangedElsewhere(writer.isEmpty() ? lastSaver : writer);
        }
    }
    return stored;
}

void stampSave(Database &db, const QString &mrNumber, const QString &computer)
{
    db.exec(u"UPDATE PHistory SET ChargesBy = ?, ChargesAt = ? WHERE PRNo = ?"_s,
        {computer, Clock::now().toString(u"yyyy-MM-dd HH:mm:ss"_s), mrNumber});
}

qint64 visitConsultant(Database &db, const QString &mrNumber)
{
    // Gives 0 when the visit has no row or no consultant.
    return db.scalar(u"SELECT DID FROM PHistory WHERE PRNo = ?"_s, {mrNumber})
        .value_or(QVariant())
        .toLongLong();
}

} // namespace charges

} // namespace vireo
