#pragma once

#include "db/Database.h"

#include <QHash>
#include <QStringList>
#include <QVariantList>

#include <memory>

namespace vireo::report {

// The rows a report prints: named columns, and the rows of related child reports by name.
class ReportData
{
public:
    QStringList columns;
    QList<QVariantList> rows;
    QHash<QString, std::shared_ptr<ReportData>> children;

    // Column position by name, ignoring case; -1 when there is no such column.
    int columnIndex(const QString &name) const;
    QVariant value(int row, int column) const;

    static ReportData fromQuery(Database &db, const QString &sql, const QVariantList &values = {});
    // A child report's rows, related to the parent's rows by key.
    void addChild(const QString &name, ReportData child);
};

} // namespace vireo::report
