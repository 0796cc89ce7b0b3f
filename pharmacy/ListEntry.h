#pragma once

#include <QList>
#include <QString>

class QComboBox;

namespace vireo::pharmacy {

// An entry of a list or combo box: its text as the screen shows it, its key as item data.
struct ListEntry
{
    QString text;
    qint64 key = 0;
    bool operator==(const ListEntry &) const = default;
};

// Fills a drop-down with the entries, each keyed by its item data, and selects one.
void fillEntries(QComboBox *list, const QList<ListEntry> &entries, qsizetype selected = 0);

} // namespace vireo::pharmacy
