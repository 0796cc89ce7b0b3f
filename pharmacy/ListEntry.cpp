/*
 * Rebuilds a combo box from text and key pairs.
 */
#include "ListEntry.h"

#include <QComboBox>

namespace vireo::pharmacy {

void fillEntries(QComboBox *list, const QList<ListEntry> &entries, qsizetype selected)
{
    list->clear();
    for (const ListEntry &entry : entries)
        list->addItem(entry.text, entry.key);
    // An index past the end keeps Qt's own selection.
    if (selected < list->count())
        list->setCurrentIndex(int(selected));
}

} // namespace vireo::pharmacy
