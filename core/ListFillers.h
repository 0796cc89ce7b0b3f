#pragma once

#include "db/Database.h"

class QComboBox;
class QListWidget;
class QTableWidget;

// Fill list boxes, combo boxes and grids from a query. Each list item shows
// "code      name" (six blanks) and carries column 0, its key, as item data (Qt::UserRole):
// code is read back from the data, never parsed out of the text.
namespace vireo {

constexpr int ItemKeyRole = Qt::UserRole;

void FillList(Database &db, const QString &query, const QVariantList &values, QComboBox *list,
    bool codeAndName, bool blankFirst);
void FillList(Database &db, const QString &query, const QVariantList &values, QListWidget *list,
    bool codeAndName, bool blankFirst);
// As FillList, with three columns: code, name and a third value.
void FillListWide(Database &db, const QString &query, const QVariantList &values, QComboBox *list,
    bool codeAndName, bool blankFirst);
void FillListWide(Database &db, const QString &query, const QVariantList &values, QListWidget *list,
    bool codeAndName, bool blankFirst);
// As FillList without emptying the list first. Errors are shown here, under "Error".
void AppendList(Database &db, const QString &query, const QVariantList &values, QComboBox *list,
    bool codeAndName, bool blankFirst);
void AppendList(Database &db, const QString &query, const QVariantList &values, QListWidget *list,
    bool codeAndName, bool blankFirst);

// A column's heading as the query spells it (its alias, or its first mention), so that both
// engines show the same text: PostgreSQL reports unquoted names in lower case.
QString headingAsWritten(const QString &query, const QString &field);

// Fills a grid: column 0 a hidden serial "S.NO", then the query's columns headed by their
// names; nulls shown as 0.
void FillGrid(Database &db, const QString &query, const QVariantList &values, QTableWidget *grid);

// Twips, the unit the column widths are given in, as pixels at 96 dpi.
constexpr int twipsToPixels(int twips)
{
    return twips / 15;
}

} // namespace vireo
