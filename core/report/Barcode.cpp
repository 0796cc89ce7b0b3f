/*
 * Encodes a text as Code 39 with zint and stretches the resulting rectangles over the target, so
 * the bars come back in the caller's coordinates.
 */
#include "Barcode.h"

#include <zint.h>

#include <memory>

namespace vireo::report {

QList<QRectF> code39Bars(const QString &text, const QRectF &target)
{
    // The symbol owns the vector read below; the deleter frees both on every return.
    const std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> symbol(ZBarcode_Create(),
                                                                       ZBarcode_Delete);
    if (!symbol || text.isEmpty())
        return {};
    symbol->symbology = BARCODE_CODE39;
    symbol->show_hrt = 0; // the report prints the readable text itself where it wants it
    symbol->whitespace_width = 0;
    // Code 39 has no lower case letters.
    const QByteArray data = text.toUpper().toLatin1();
    // Results below ZINT_ERROR are warnings, and their bars are still used.
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                        int(data.size()))
            >= ZINT_ERROR
        || ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector)
        return {};
    const zint_vector *vector = symbol->vector;
    // Both are divisors below: a target 60 wide over a vector 120 wide gives sx 0.5.
    if (vector->width <= 0 || vector->height <= 0)
        return {};
    const double sx = target.width() / vector->width;
    const double sy = target.height() / vector->height;
    QList<QRectF> bars;
    for (const zint_vector_rect *r = vector->rectangles; r; r = r->next)
        bars.append(QRectF(target.x() + r->x * sx, target.y() + r->y * sy, r->width * sx,
                           r->height * sy));
    return bars;
}

} // namespace vireo::report
