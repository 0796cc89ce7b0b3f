#pragma once

#include "KeyFilters.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

// Parts the laboratory's invoice screens share.
namespace vireo {

// "Lab No.": digits only, highlighted while it has the focus.
inline QLineEdit *labNumberField(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("txtLabNo"));
    installKeyFilter(field, KeyFilterKind::DigitsOnly);
    installFocusHighlight(field);
    return field;
}

// A read-only value of the invoice's header.
inline QLabel *shownValue(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::StyledPanel);
    return label;
}

// A read-only list: whole rows, one at a time.
inline QTableWidget *listGrid(QWidget *parent, const QString &name, const QStringList &headers)
{
    auto *grid = new QTableWidget(0, int(headers.size()), parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(headers);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    return grid;
}

} // namespace vireo
