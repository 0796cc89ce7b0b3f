/*
 * Reads the postings of a patient's account, adds them up and offers the lookups that go with
 * them. The postings of one MR number are read into a list, and the totals are computed from such
 * a list without another query, so they cover just what the caller passes in. The patient search
 * and the statement are delegated to other code over the same database.
 */
#include "PatientAccounts.h"

#include "DataHelpers.h"
#include "RegistrationPrints.h"

namespace vireo {

using namespace Qt::StringLiterals;

PatientAccounts::PatientAccounts(Database &db)
    : m_db(db)
{ }

QString PatientAccounts::newestPostingMrNumber()
{
    const auto mr =
        m_db.scalar(u"SELECT PRNo FROM PAccount WHERE SNO = (SELECT MAX(SNO) FROM PAccount)"_s);
    // "0" covers both an empty table, where MAX is null and matches no row, and a newest posting
    // without an MR number.
    return mr && !mr->isNull() ? mr->toString() : u"0"_s;
}

QString PatientAccounts::newestPatientCnic()
{
    const auto cnic =
        m_db.scalar(u"SELECT CNIC FROM Patients WHERE PID = (SELECT MAX(PID) FROM Patients)"_s);
    return cnic && !cnic->isNull() ? cnic->toString() : QString();
}

std::optional<FoundVisit> PatientAccounts::lookUp(const QString &typed)
{
    return PatientSearch(m_db).newestByMrOrCnic(typed);
}

QList<Posting> PatientAccounts::postings(const QString &mrNumber)
{
    QList<Posting> list;
    // The columns are read by position below, so a change to this list has to be repeated there.
    // Rows come in serial order.
    QSqlQuery rows = m_db.exec(
        u"SELECT SNO, ACTNo, Dat, DID, Loc, RefNo, PRNo, Details, Amount, Disc, AmountIn, UID, "
        "CompN, Code FROM PAccount WHERE PRNo = ? ORDER BY SNO"_s,
        {mrNumber});
    const auto money = [](const QVariant &value) {
        // An amount that cannot be converted becomes a default Decimal, so the posting stays in
        // the list.
        return Decimal::fromVariant(value).value_or(Decimal());
    };
    while (rows.next()) {
        Posting p;
        p.serial = rows.value(0).toLongLong();
        p.account = rows.value(1).toInt();
        p.date = StoredDate(rows.value(2));
        p.doctorId = rows.value(3).toLongLong();
        p.location = rows.value(4).toInt();
        p.reference = rows.value(5).toLongLong();
        p.mrNumber = rows.value(6).toString();
        p.details = rows.value(7).toString();
        p.amount = money(rows.value(8));
        p.discount = money(rows.value(9));
        p.amountIn = money(rows.value(10));
        p.userId = rows.value(11).toLongLong();
        p.computer = rows.value(12).toString();
        p.code = rows.value(13).toString();
        list.append(p);
    }
    return list;
}

PostingTotals PatientAccounts::totals(const QList<Posting> &postings)
{
    // The three sums stay separate and no balance is formed: amounts 500 and 300, discounts 50 and
    // 0, and amounts in 450 and 200 give 800, 50 and 650.
    PostingTotals sums;
    for (const Posting &p : postings) {
        sums.amount += p.amount;
        sums.discount += p.discount;
        sums.amountIn += p.amountIn;
    }
    return sums;
}

std::optional<report::ReportLayout> PatientAccounts::statement(const QString &mrNumber)
{
    return patientStatement(m_db, mrNumber, StatementStyle::Accounts);
}

} // namespace vireo
