#include "Billing.h"

#include "DataHelpers.h"
#include "Tags.h"
#include "db/Transaction.h"

#include <QRegularExpression>

namespace vireo {

using namespace Qt::StringLiterals;

Billing::Billing(Database &db, const QString &computerName)
    : m_db(db)
    , m_computer(computerName)
{ }

QStringList Billing::drawTags(Database &db)
{
    QStringList tags;
    while (tags.size() < 3) {
        const QString tag = NewRandomTag(db, 20, u"InvM"_s, u"PAccount"_s);
        if (tags.isEmpty() || tags.last() != tag)
            tags << tag;
    }
    return tags;
}

QStringList Billing::visitTags(Database &db, const QString &mrNumber)
{
    QStringList tags = drawTags(db);
    const int locations[] = {4, 3, 7};
    for (int i = 0; i < 3; ++i) {
        const QString stored = LookupValue(
            db, u"PAccount"_s, u"RNDT"_s, u"PRNo = ? AND LOC = ?"_s, {mrNumber, locations[i]})
                                   .valueOr(QString())
                                   .toString();
        if (!stored.isEmpty())
            tags[i] = stored;
    }
    return tags;
}

void Billing::openNewBill(const QString &mrNumber, qint64 session)
{
    Transaction transaction(m_db);
    for (const QString &scratch : {u"TempAcc"_s, u"TempExtraLabAcc"_s, u"TempLabAcc"_s})
        m_db.exec(u"DELETE FROM "_s + scratch + u" WHERE CompN = ?"_s, {m_computer});
    QSqlQuery heads = m_db.exec(u"SELECT SNO, ExpName, Amount FROM SubAccounts "
                                "WHERE AccTID = 3 AND LDef = 1 ORDER BY SNO"_s);
    QList<QVariantList> lines;
    while (heads.next())
        lines.append({heads.value(0), heads.value(1), heads.value(2)});
    for (const QVariantList &head : std::as_const(lines))
        m_db.exec(u"INSERT INTO TempAcc (PRNO, ACTNo, AccTitle, Details, CompN, SecID, Price, "
                  "Disc, Net, AccTID, SnID, SNO2) VALUES (?, 3, ?, ?, ?, 4, ?, 0, ?, 3, ?, ?)"_s,
            {mrNumber, head[1], head[1], m_computer, head[2], head[2], session, head[0]});
    transaction.commit();
}

void Billing::reloadBill(const QString &mrNumber)
{
    Transaction transaction(m_db);
    for (const QString &scratch : {u"TempAcc"_s, u"TempExtraLabAcc"_s, u"TempLabAcc"_s})
        m_db.exec(u"DELETE FROM "_s + scratch + u" WHERE CompN = ?"_s, {m_computer});
    m_db.exec(u"INSERT INTO TempAcc (PRNO, ACTNo, AccTitle, Details, CompN, SecID, Price, Disc, "
              "Net, AccTID, SnID, SNO2) SELECT PRNo, ACTNo, Details, Details, ?, 4, Amount, "
              "Disc, AmountIn, ACTNo, SnId, SNO2 FROM PAccount WHERE PRNo = ? AND LOC = 4 "
              "ORDER BY SNO"_s,
        {m_computer, mrNumber});
    transaction.commit();
}

void Billing::setConsultantFee(const QString &mrNumber, const Decimal &fee, qint64 session)
{
    Transaction transaction(m_db);
    const QString mine = u"CompN = ? AND ACTNo = 113 AND PRNO = ?"_s;
    if (CountRecords(m_db, u"TempAcc"_s, mine, {m_computer, mrNumber}) == 0 && fee > Decimal())
        m_db.exec(u"INSERT INTO TempAcc (PRNO, ACTNo, AccTitle, Details, SecID, Price, Disc, Net, "
                  "CompN, AccTID, SnID) VALUES (?, 113, 'Doctor Fee', 'Doctor Fee', 4, ?, 0, ?, "
                  "?, 113, ?)"_s,
            {mrNumber, storedMoney(fee), storedMoney(fee), m_computer, session});
    m_db.exec(u"UPDATE TempAcc SET Price = ? WHERE SnID = ? AND "_s + mine,
        {storedMoney(fee), session, m_computer, mrNumber});
    m_db.exec(u"UPDATE TempAcc SET Net = Price - Disc WHERE SnID = ? AND "_s + mine,
        {session, m_computer, mrNumber});
    dropZeroPriceLines();
    transaction.commit();
}

void Billing::renumber(const QString &previewMr, const QString &savedMr)
{
    if (previewMr != savedMr)
        m_db.exec(u"UPDATE TempAcc SET PRNO = ? WHERE PRNO = ? AND CompN = ?"_s,
            {savedMr, previewMr, m_computer});
}

void Billing::dropZeroPriceLines()
{
    // Only this workstation's lines: another counter's bill is none of ours.
    m_db.exec(u"DELETE FROM TempAcc WHERE Price <= 0 AND CompN = ?"_s, {m_computer});
}

QList<BillLine> Billing::lines(const QString &mrNumber)
{
    QList<BillLine> result;
    QSqlQuery rows = m_db.exec(u"SELECT ACTNo, SNO2, AccTitle, Details, Price, Disc, Net, SnID "
                               "FROM TempAcc WHERE PRNO = ? AND SecID = 4 AND CompN = ? "
                               "ORDER BY ACTNo DESC, SNO2"_s,
        {mrNumber, m_computer});
    while (rows.next())
        result.append({rows.value(0).toInt(), rows.value(1).toLongLong(), rows.value(2).toString(),
            rows.value(3).toString(), moneyOrZero(rows.value(4)), moneyOrZero(rows.value(5)),
            moneyOrZero(rows.value(6)), rows.value(7).toLongLong()});
    return result;
}

Decimal Billing::total(const QString &mrNumber)
{
    return SumQueryValue(
        m_db, u"SELECT Net FROM TempAcc WHERE CompN = ? AND PRNO = ?"_s, {m_computer, mrNumber});
}

DiscountResult setLineDiscount(Database &db, const QString &scratchTable,
    const QString &lineCriteria, const QVariantList &key, const Decimal &discount,
    qint64 currentSession)
{
    QSqlQuery row =
        db.exec(u"SELECT Price, SnID FROM "_s + scratchTable + u" WHERE "_s + lineCriteria, key);
    if (!row.next() || row.value(1).toLongLong() != currentSession)
        return DiscountResult::OtherSession;
    const Decimal price = moneyOrZero(row.value(0));
    if (price < discount)
        return DiscountResult::TooLarge;
    db.exec(u"UPDATE "_s + scratchTable + u" SET Disc = ?, Net = ? WHERE "_s + lineCriteria,
        QVariantList {storedMoney(discount), storedMoney(price - discount)} + key);
    return DiscountResult::Changed;
}

DiscountResult Billing::setDiscount(const QString &mrNumber, int account, qint64 head,
    const Decimal &discount, qint64 currentSession)
{
    return setLineDiscount(m_db, u"TempAcc"_s,
        u"CompN = ? AND PRNO = ? AND ACTNo = ? AND COALESCE(SNO2, 0) = ?"_s,
        {m_computer, mrNumber, account, head}, discount, currentSession);
}

void Billing::commit(qint64 visitSerial, const QDate &visitDate, const QString &mrNumber,
    qint64 consultant, qint64 user, const QString &tag)
{
    const QList<BillLine> bill = lines(mrNumber);
    const QString posting = u"RefNo = ? AND ACTNo = ? AND LOC = 4 AND COALESCE(SNO2, 0) = ?"_s;
    QStringList kept;
    for (const BillLine &line : bill) {
        const QVariantList key {visitSerial, line.account, line.head};
        const QVariantList values {u"OPD"_s, consultant, storedMoney(line.price),
            storedMoney(line.discount), storedMoney(line.net), storedMoney(line.net), m_computer,
            user, line.session};
        if (HasRowsWhere(m_db, u"PAccount"_s, u"SNO"_s, posting, key)) {
            m_db.exec(u"UPDATE PAccount SET Code = ?, DID = ?, Amount = ?, Disc = ?, AmountIn = ?, "
                      "AmtRec = ?, CompN = ?, UID = ?, SnId = ? WHERE "_s +
                    posting,
                values + key);
        } else {
            m_db.exec(u"INSERT INTO PAccount (Code, DID, Amount, Disc, AmountIn, AmtRec, CompN, "
                      "UID, SnId, LOC, RefNo, Dat, Details, ACTNo, RNDT, PRNo, SNO2, Prints) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 4, ?, ?, ?, ?, ?, ?, ?, 0)"_s,
                values +
                    QVariantList {visitSerial, visitDate, line.title, line.account, tag, mrNumber,
                        line.head == 0 ? QVariant() : QVariant(line.head)});
        }
        kept << QString::number(line.account) + u'/' + QString::number(line.head);
    }
    // A line taken off the bill takes its posting with it.
    QSqlQuery postings = m_db.exec(u"SELECT SNO, ACTNo, COALESCE(SNO2, 0) FROM PAccount "
                                   "WHERE RefNo = ? AND LOC = 4"_s,
        {visitSerial});
    QList<qint64> removed;
    while (postings.next()) {
        if (!kept.contains(postings.value(1).toString() + u'/' + postings.value(2).toString()))
            removed << postings.value(0).toLongLong();
    }
    for (qint64 sno : std::as_const(removed))
        m_db.exec(u"DELETE FROM PAccount WHERE SNO = ?"_s, {sno});
}

QList<LedgerRow> Billing::ledger(const QString &mrNumber)
{
    QList<LedgerRow> rows;
    QSqlQuery query = m_db.exec(u"SELECT SNO, Dat, Details, Amount, Disc, AmountIn, AmtRec "
                                "FROM PAccount WHERE PRNo = ? ORDER BY SNO"_s,
        {mrNumber});
    while (query.next()) {
        rows.append({query.value(0).toLongLong(), StoredDate(query.value(1)),
            query.value(2).toString(), moneyOrZero(query.value(3)), moneyOrZero(query.value(4)),
            moneyOrZero(query.value(5)), moneyOrZero(query.value(6))});
    }
    return rows;
}

QString shownAmount(const Decimal &amount)
{
    return amount.toShortString();
}

std::optional<Decimal> typedDiscount(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return Decimal();
    static const QRegularExpression plainNumber(u"^[0-9]+(\\.[0-9]+)?$"_s);
    if (!plainNumber.match(trimmed).hasMatch())
        return std::nullopt;
    return Decimal::parse(trimmed);
}

Decimal Billing::balance(const QString &mrNumber)
{
    Decimal due;
    for (const LedgerRow &row : ledger(mrNumber))
        due += row.net - row.received;
    return due;
}

} // namespace vireo
