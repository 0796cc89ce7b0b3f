#pragma once

#include <QList>
#include <QRectF>
#include <QString>

namespace vireo::report {

// The bars of a Code 39 bar code (with its '*' start and stop characters), as rectangles
// scaled into `target`; empty when the text cannot be encoded.
QList<QRectF> code39Bars(const QString &text, const QRectF &target);

} // namespace vireo::report
