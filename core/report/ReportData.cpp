/*
 * Copies a query's result into memory, so that cells can be read by row and column in any order
 * once the query is gone.
 */
#include "ReportData.h"

#include <QSqlRecord>

namespace vireo::report {

int ReportData::columnIndex(const QString &name) const
{
    for (int c = 0; c < columns.size(); ++c) {
        if (columns[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

QVariant ReportData::value(int row, int column) const
{
    // The column is checked against this row's own length. A missing cell gives an invalid
    // QVariant, so the -1 of columnIndex may be passed straight in.
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows[row].size())
        return {};
    return rows[row][column];
}

ReportData ReportData::fromQuery(Database &db, const QString &sql, const QVariantList &values)
{
    ReportData data;
    QSqlQuery query = db.exec(sql, values);
    // Names come from the record, so they are there even without rows.
    const QSqlRecord record = query.record();
    for (int c = 0; c < record.count(); ++c)
        data.columns << record.fieldName(c);
    while (query.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int c = 0; c < record.count(); ++c)
            row << query.value(c);
        data.rows.append(row);
    }
    return data;
}

void ReportData::addChild(const QString &name, ReportData child)
{
    // A second child of the same name replaces the first.
    children.insert(name, std::make_shared<ReportData>(std::move(child)));
}

} // namespace vireo::report
