/*
 * Turns a text into the geometry of a bar code by way of the zint library. Both public functions
 * go through encoded(), which builds a fresh symbol on each call, so they accept the same texts
 * and share no state between calls.
 */
#include "Barcode.h"

#include <zint.h>

#include <memory>

namespace vireo::report {

namespace {

using Symbol = std::unique_ptr<zint_symbol, void (*)(zint_symbol *)>;

// The encoded symbol, its vector drawing made; none when the text cannot be encoded.
Symbol encoded(const QString &text)
{
    Symbol symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol || text.isEmpty())
        return Symbol(nullptr, ZBarcode_Delete);
    symbol->symbology = BARCODE_CODE39;
    symbol->show_hrt = 0; // the report prints the readable text itself where it wants it
    symbol->whitespace_width = Code39QuietModules;
    const QByteArray data = text.toUpper().toLatin1();
    // A character outside Latin-1 is lost in the conversion, so comparing the round trip refuses
    // the text rather than encoding something else. Zint results below ZINT_ERROR are warnings and
    // pass.
    if (text.toUpper() != QString::fromLatin1(data) ||
        ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()),
            int(data.size())) >= ZINT_ERROR ||
        ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector ||
        symbol->vector->width <= 0 || symbol->vector->height <= 0)
        return Symbol(nullptr, ZBarcode_Delete);
    return symbol;
}

} // namespace

QList<QRectF> code39Bars(const QString &text, const QRectF &target)
{
    const Symbol symbol = encoded(text);
    if (!symbol)
        return {};
    const zint_vector *vector = symbol->vector;
    // The drawing's width already includes the whitespace set in encoded(), so scaling it to the
    // target keeps the quiet zones inside.
    const double sx = target.width() / vector->width;
    const double sy = target.height() / vector->height;
    QList<QRectF> bars;
    for (const zint_vector_rect *r = vector->rectangles; r; r = r->next)
        bars.append(
            QRectF(target.x() + r->x * sx, target.y() + r->y * sy, r->width * sx, r->height * sy));
    return bars;
}

int code39Modules(const QString &text)
{
    const Symbol symbol = encoded(text);
    // Unlike the vector's width, the symbol's own width leaves out the whitespace, so both quiet
    // zones are added here.
    return symbol ? symbol->width + 2 * Code39QuietModules : 0;
}

} // namespace vireo::report
