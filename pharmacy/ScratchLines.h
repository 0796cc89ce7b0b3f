#pragma once

#include "db/Database.h"

#include <QVariantMap>

namespace vireo::pharmacy {

// The lines of a document being typed on one workstation, kept in one of the scratch tables
// (TempPurch, TempPR, TempInv, TempInvR) so that an interrupted document can be restored.
// Every statement is scoped to this workstation and user; a line is named by its own key,
// never by the serial shown, which is renumbered after a removal.
class ScratchLines
{
public:
    enum class Table { Purchase, PurchaseReturn, Sale, SaleReturn };

    ScratchLines(Database &db, Table table, const QString &computer, int user);

    // Adds a line after the last one; returns its key. Column names come from code and must
    // be columns of the table.
    qint64 add(const QVariantMap &values);
    void change(qint64 key, const QVariantMap &values);
    // Removes a line and numbers the rest 1, 2, 3 ... in their order, in one transaction.
    void remove(qint64 key);
    // Copies the header's values onto every line of this workstation.
    void copyHeader(const QVariantMap &values);
    // This workstation's lines in their order, each with its "LineKey".
    QList<QVariantMap> restore() const;
    int count() const;
    void clear();

    QString tableName() const;

private:
    void checkColumns(const QVariantMap &values) const;
    // Sets `values` on this workstation's lines that `lineFilter` ("... AND", or empty) picks.
    void updateLines(
        const QVariantMap &values, const QString &lineFilter, const QVariantList &filterValues);
    void renumber();

    Database &m_db;
    Table m_table;
    QString m_computer;
    int m_user;
};

} // namespace vireo::pharmacy
