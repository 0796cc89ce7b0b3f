/*
 * Runs a query and shows its rows in a drop-down, a list box or a grid. For lists, rows are first
 * read into text and key pairs and then added to the widget, with one template serving both widget
 * types. Filling clears the widget before the query runs, while appending keeps the entries and
 * runs inside runCommand, which reports an error instead of passing it on. Grids take their
 * headings from the spelling used in the query text.
 */
#include "ListFillers.h"

#include "CommandRunner.h"
#include "Decimal.h"

#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>
#include <QTableWidget>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

const QString kSixBlanks = u"      "_s;

// The key is the row's first column as the database gave it, kept apart from the text so that
// callers need not cut it out again.
struct ListItem
{
    QString text;
    QVariant key;
};

// Reads the rows as list items; the blank item comes first when asked and rows exist.
QList<ListItem> readItems(Database &db, const QString &query, const QVariantList &values,
    int columns, bool codeAndName, bool blankFirst)
{
    QList<ListItem> items;
    QSqlQuery rows = db.exec(query, values);
    // Keeps a query with fewer columns than asked for from being read past its last one.
    const int available = std::min(columns, rows.record().count());
    while (rows.next()) {
        // Tested inside the loop so that a query without rows adds no blank item. The blank's key
        // is a null value.
        if (items.isEmpty() && blankFirst)
            items.append({u"  "_s, QVariant()});
        QString text = rows.value(0).toString();
        // With codeAndName, a row of 7 and "Flu" becomes "7", six blanks, "Flu"; otherwise only
        // the first column shows.
        if (codeAndName) {
            for (int c = 1; c < available; ++c)
                text += kSixBlanks + rows.value(c).toString();
        }
        items.append({text, rows.value(0)});
    }
    return items;
}

void addItems(QComboBox *list, const QList<ListItem> &items)
{
    for (const ListItem &item : items)
        list->addItem(item.text, item.key);
    // Selects the first entry of the whole list, also after an append; with no new items the
    // selection stays as it was.
    if (!items.isEmpty())
        list->setCurrentIndex(0);
}

void addItems(QListWidget *list, const QList<ListItem> &items)
{
    for (const ListItem &item : items) {
        // Passing the list to the constructor adds the item and gives the list ownership.
        auto *row = new QListWidgetItem(item.text, list);
        row->setData(ItemKeyRole, item.key);
    }
    if (!items.isEmpty())
        list->setCurrentRow(0);
}

template<typename List>
void fill(Database &db, const QString &query, const QVariantList &values, List *list, int columns,
    bool codeAndName, bool blankFirst)
{
    list->clear();
    addItems(list, readItems(db, query, values, columns, codeAndName, blankFirst));
}

template<typename List>
void append(Database &db, const QString &query, const QVariantList &values, List *list,
    bool codeAndName, bool blankFirst)
{
    // All rows are read before the first is added, so an error while reading leaves the list as it
    // was.
    runCommand([&] { addItems(list, readItems(db, query, values, 2, codeAndName, blankFirst)); });
}

// A cell's text: numbers of a decimal column without trailing zeros ("150", "12.5"), as the
// embedded engine gives them; PostgreSQL gives every decimal place of the column.
QString cellText(const QVariant &value, const QSqlField &field)
{
    // Applies to every column type, so a null text also shows as 0.
    if (value.isNull())
        return u"0"_s;
    // Either the value or its column being a double is enough, so a decimal delivered as text is
    // trimmed too: "150.0000" becomes "150".
    if (value.typeId() == QMetaType::Double || field.metaType().id() == QMetaType::Double) {
        if (const auto number = Decimal::fromVariant(value))
            return number->toShortString();
    }
    return value.toString();
}

} // namespace

// Engines may change the case of a column name; PostgreSQL folds unquoted names to lower case. The
// alias is tried before any mention, so for "SELECT name AS Name" the field "name" gives "Name". A
// name not found in the query, as with "SELECT *", is returned unchanged.
QString headingAsWritten(const QString &query, const QString &field)
{
    const QString name = QRegularExpression::escape(field);
    const auto options = QRegularExpression::CaseInsensitiveOption;
    const QRegularExpression alias(u"\\bAS\\s+\"?("_s + name + u")\"?(?!\\w)"_s, options);
    if (const auto match = alias.match(query); match.hasMatch())
        return match.captured(1);
    const QRegularExpression mention(u"(?<![\\w$])("_s + name + u")(?!\\w)"_s, options);
    if (const auto match = mention.match(query); match.hasMatch())
        return match.captured(1);
    return field;
}

void FillList(Database &db, const QString &query, const QVariantList &values, QComboBox *list,
    bool codeAndName, bool blankFirst)
{
    fill(db, query, values, list, 2, codeAndName, blankFirst);
}

void FillList(Database &db, const QString &query, const QVariantList &values, QListWidget *list,
    bool codeAndName, bool blankFirst)
{
    fill(db, query, values, list, 2, codeAndName, blankFirst);
}

// The third column shows only with codeAndName; without it the result equals FillList.
void FillListWide(Database &db, const QString &query, const QVariantList &values, QComboBox *list,
    bool codeAndName, bool blankFirst)
{
    fill(db, query, values, list, 3, codeAndName, blankFirst);
}

void FillListWide(Database &db, const QString &query, const QVariantList &values, QListWidget *list,
    bool codeAndName, bool blankFirst)
{
    fill(db, query, values, list, 3, codeAndName, blankFirst);
}

void AppendList(Database &db, const QString &query, const QVariantList &values, QComboBox *list,
    bool codeAndName, bool blankFirst)
{
    append(db, query, values, list, codeAndName, blankFirst);
}

void AppendList(Database &db, const QString &query, const QVariantList &values, QListWidget *list,
    bool codeAndName, bool blankFirst)
{
    append(db, query, values, list, codeAndName, blankFirst);
}

// Sorting should be off on the grid, since an item set into a sorted column can move its row while
// the other cells are still being filled.
void FillGrid(Database &db, const QString &query, const QVariantList &values, QTableWidget *grid)
{
    grid->clear();
    // clear() empties the cells and headings but keeps the rows.
    grid->setRowCount(0);
    QSqlQuery rows = db.exec(query, values);
    const QSqlRecord record = rows.record();
    const int fields = record.count();
    // Column 0 holds the running number, so query field c sits in grid column c + 1.
    grid->setColumnCount(fields + 1);
    QStringList headers {u"S.NO"_s};
    for (int c = 0; c < fields; ++c)
        headers << headingAsWritten(query, record.fieldName(c));
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();

    int row = 0;
    while (rows.next()) {
        grid->insertRow(row);
        grid->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
        for (int c = 0; c < fields; ++c) {
            grid->setItem(
                row, c + 1, new QTableWidgetItem(cellText(rows.value(c), record.field(c))));
        }
        ++row;
    }
    for (int c = 1; c <= fields; ++c)
        grid->setColumnWidth(c, twipsToPixels(1500));
    // The number column stays in the grid though hidden, so code reading cells must count from 1
    // for the first query field.
    grid->setColumnHidden(0, true);
    if (fields > 0)
        grid->setColumnWidth(1, twipsToPixels(600));
}

} // namespace vireo
