/*
 * Gives one grid column its own cell editor: the standard delegate editor is created first, then a
 * line edit among them gets an object name and a digits-only key filter.
 */
#include "DiscountColumn.h"

#include "KeyFilters.h"

#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace vireo {

namespace {

class DiscountDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            edit->setObjectName(QStringLiteral("txtDiscountCell"));
            installKeyFilter(edit, KeyFilterKind::DigitsOnly);
        }
        return editor;
    }
};

} // namespace

void installDiscountColumn(QTableWidget *grid, int column)
{
    // The grid is the delegate's parent and so deletes it, as setting a column delegate transfers
    // no ownership.
    grid->setItemDelegateForColumn(column, new DiscountDelegate(grid));
}

} // namespace vireo
