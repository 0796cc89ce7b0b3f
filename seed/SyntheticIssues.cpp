/*
 * Writes issues of stock to four sub-sections and the returns from them. writeStart() must run
 * first, once the stock items exist: it assigns items to the issue points, reads them back into
 * m_items and picks up the last issue and return numbers. writeDay() then draws points and items
 * from those lists and counts the numbers on in memory, so nothing else may add issues or returns
 * meanwhile.
 */
#include "SyntheticIssues.h"

#include "BulkInsert.h"
#include "DataHelpers.h"

namespace vireo {

namespace {

// The position plus 1 is the IssID, so the order matters, and the `% 4` in writeStart() must match
// the length.
const QStringList kPoints {
    u"Ward A"_s, u"Emergency"_s, u"Operation Theatre"_s, u"Indoor Pharmacy"_s};

} // namespace

SyntheticIssues::SyntheticIssues(Database &db, quint32 seed)
    : m_db(db)
    , m_random(seed)
{ }

void SyntheticIssues::writeStart()
{
    for (int p = 0; p < kPoints.size(); ++p) {
        if (CountRecords(m_db, u"IssuePoints"_s, u"IssID = ?"_s, {p + 1}) == 0)
            m_db.exec(
                u"INSERT INTO IssuePoints (IssID, IssName) VALUES (?, ?)"_s, {p + 1, kPoints[p]});
    }
    // One item in ten belongs to a sub-section, in turn.
    m_db.exec(u"UPDATE Stock SET IssID = 1 + (SNO / 10) % 4 WHERE SNO % 10 = 0 AND IssID = 0"_s);
    // By the update above, SNO 10 goes to point 2, 20 to 3, 30 to 4 and 40 to 1. Items that
    // already had a point keep it and are read here too.
    m_items = QList<QStringList>(kPoints.size());
    QSqlQuery kept =
        m_db.exec(u"SELECT IssID, Code FROM Stock WHERE IssID BETWEEN 1 AND ? ORDER BY SNO"_s,
            {qint64(kPoints.size())});
    while (kept.next())
        m_items[kept.value(0).toInt() - 1] << kept.value(1).toString();
    m_issue = LargestNumber(m_db, u"IssueM"_s, u"IssNo"_s);
    m_return = LargestNumber(m_db, u"IssRM"_s, u"IRNo"_s);
}

void SyntheticIssues::writeDay(const QDate &day)
{
    BulkInsert issues(m_db, u"IssueM"_s, {u"IssNo"_s, u"IssDate"_s, u"IssID"_s, u"UID"_s});
    BulkInsert issueLines(m_db, u"IssueDet"_s, {u"IssNo"_s, u"SNO"_s, u"Code"_s, u"Qty"_s});
    BulkInsert returns(m_db, u"IssRM"_s, {u"IRNo"_s, u"IRDate"_s, u"IssID"_s, u"UID"_s});
    BulkInsert returnLines(m_db, u"IssRetDet"_s, {u"IRNo"_s, u"SNO"_s, u"Code"_s, u"Qty"_s});
    for (int i = 0, count = 2 + m_random.bounded(2); i < count; ++i) {
        const int point = m_random.bounded(int(m_items.size()));
        const QStringList &items = m_items[point];
        // A point without items gets no issue and uses up no number, so a day can end with fewer
        // than two.
        if (items.isEmpty())
            continue;
        issues.add({++m_issue, day, point + 1, 1});
        for (int line = 1, lines = 1 + m_random.bounded(3); line <= lines; ++line)
            issueLines.add({m_issue, line, items[m_random.bounded(int(items.size()))],
                1 + m_random.bounded(5)});
    }
    if (day.dayOfWeek() == 6) {
        const int point = m_random.bounded(int(m_items.size()));
        if (!m_items[point].isEmpty()) {
            returns.add({++m_return, day, point + 1, 1});
            returnLines.add(
                {m_return, 1, m_items[point][m_random.bounded(int(m_items[point].size()))], 1});
        }
    }
    // Headers before their lines.
    for (BulkInsert *table : {&issues, &issueLines, &returns, &returnLines}) {
        table->flush();
        m_rows += table->rows();
    }
}

} // namespace vireo
