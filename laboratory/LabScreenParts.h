#pragma once

#include "KeyFilters.h"

#include <QLabel>
#include <QLineEdit>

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

} // namespace vireo
