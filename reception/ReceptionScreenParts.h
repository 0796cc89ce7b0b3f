#pragma once

#include "Decimal.h"
#include "KeyFilters.h"
#include "LabScreenParts.h"

#include <QLineEdit>

// Parts the reception's charge and laboratory screens share; their lists are the
// laboratory screens' listGrid.
namespace vireo {

// An entry field, highlighted while it has the focus.
inline QLineEdit *entryField(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    installFocusHighlight(edit);
    return edit;
}

// A typed amount; blank or not a number counts as 0.
inline Decimal typedAmount(const QLineEdit *edit)
{
    return Decimal::parse(edit->text().trimmed()).value_or(Decimal());
}

} // namespace vireo
