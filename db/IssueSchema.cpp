/*
 * Builds the tables for stock issued to sub-sections and brought back, and for the label rows, as
 * one ordered list given to runStatements. Each header table stands before its line table, because
 * the lines reference it: IssueM before IssueDet, IssRM before IssRetDet. The cascades carry the
 * lines along when a header is deleted or renumbered. Placeholders such as ${TEXT} go through
 * typed, which fits them to the dialect of the open database.
 */
#include "IssueSchema.h"

#include "SchemaTools.h"

namespace vireo::schema {

using namespace Qt::StringLiterals;

void createIssueAndLabelTables(Database &db, bool ignoreErrors)
{
    const Dialect &d = db.dialect();
    runStatements(db,
        {typed(d,
             u"CREATE TABLE IssuePoints (IssID INTEGER PRIMARY KEY, "
             "IssName ${TEXT} NOT NULL)"_s),
            typed(d,
                u"CREATE TABLE IssueM (IssNo INTEGER PRIMARY KEY, IssDate ${DATE} NOT NULL, "
                "IssID INTEGER NOT NULL, UID INTEGER, CompN ${TEXT})"_s),
            typed(d,
                u"CREATE TABLE IssueDet (IssNo INTEGER NOT NULL REFERENCES IssueM (IssNo) "
                "ON UPDATE CASCADE ON DELETE CASCADE, SNO INTEGER NOT NULL, "
                "Code ${TEXT} NOT NULL, Qty INTEGER NOT NULL DEFAULT 0, "
                "PRIMARY KEY (IssNo, SNO))"_s),
            typed(d,
                u"CREATE TABLE IssRM (IRNo INTEGER PRIMARY KEY, IRDate ${DATE} NOT NULL, "
                "IssID INTEGER NOT NULL, UID INTEGER, CompN ${TEXT})"_s),
            typed(d,
                u"CREATE TABLE IssRetDet (IRNo INTEGER NOT NULL REFERENCES IssRM (IRNo) "
                "ON UPDATE CASCADE ON DELETE CASCADE, SNO INTEGER NOT NULL, "
                "Code ${TEXT} NOT NULL, Qty INTEGER NOT NULL DEFAULT 0, "
                "PRIMARY KEY (IRNo, SNO))"_s),
            // Headers by date; lines by item, covering what the ledgers add up.
            u"CREATE INDEX ix_issuem_issdate ON IssueM (IssDate)"_s,
            u"CREATE INDEX ix_issrm_irdate ON IssRM (IRDate)"_s,
            u"CREATE INDEX ix_issuedet_code ON IssueDet (Code, IssNo, Qty)"_s,
            u"CREATE INDEX ix_issretdet_code ON IssRetDet (Code, IRNo, Qty)"_s,
            typed(d,
                u"CREATE TABLE General (SNO INTEGER NOT NULL, CompN ${TEXT} NOT NULL, "
                "Typ ${TEXT}, Des ${TEXT}, F1 ${TEXT}, A1 ${TEXT}, B1 ${TEXT}, C1 ${TEXT}, "
                "D1 ${TEXT}, E1 ${TEXT}, G1 ${TEXT}, PRIMARY KEY (CompN, SNO))"_s)},
        ignoreErrors);
}

} // namespace vireo::schema
