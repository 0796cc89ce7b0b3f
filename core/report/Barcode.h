#pragma once

#include <QList>
#include <QRectF>
#include <QString>

namespace vireo::report {

// The quiet zone left free on each side of a bar code, in narrow-bar widths: scanners need
// it to find where the code starts and ends.
constexpr int Code39QuietModules = 10;

// The bars of a Code 39 bar code (with its '*' start and stop characters), as rectangles
// scaled into `target` with the quiet zone inside it on both sides; empty when the text
// cannot be encoded. Code 39 has no lower case: the bars read in capitals.
QList<QRectF> code39Bars(const QString &text, const QRectF &target);

// The width of the same bar code in narrow-bar widths, quiet zones included; 0 when the text
// cannot be encoded. A bar code drawn `w` millimetres wide has narrow bars w / this wide.
int code39Modules(const QString &text);

} // namespace vireo::report
