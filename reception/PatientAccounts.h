#pragma once

#include "Decimal.h"
#include "PatientSearch.h"
#include "report/ReportLayout.h"

#include <optional>

// Patient accounts: every posting of one visit with its totals, and the visit's statement.
namespace vireo {

struct Posting
{
    qint64 serial = 0;
    int account = 0; // ACTNo
    QDate date;
    qint64 doctorId = 0;
    int location = 0;
    qint64 reference = 0;
    QString mrNumber;
    QString details;
    Decimal amount;
    Decimal discount;
    Decimal amountIn;
    qint64 userId = 0;
    QString computer;
    QString code;
};

struct PostingTotals
{
    Decimal amount;
    Decimal discount;
    Decimal amountIn;
};

class PatientAccounts
{
public:
    explicit PatientAccounts(Database &db);

    // The MR number of the newest posting, "0" when there is none.
    QString newestPostingMrNumber();
    // The identity number of the newest patient, empty when there is none.
    QString newestPatientCnic();
    // The newest visit whose MR number or identity number holds the typed text.
    std::optional<FoundVisit> lookUp(const QString &typed);
    QList<Posting> postings(const QString &mrNumber);
    // Exact sums of the three money columns.
    static PostingTotals totals(const QList<Posting> &postings);
    // The visit's statement; none when the visit does not exist.
    std::optional<report::ReportLayout> statement(const QString &mrNumber);

private:
    Database &m_db;
};

} // namespace vireo
