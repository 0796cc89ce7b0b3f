/*
 * Converts amounts between text, variants and a 64-bit count of ten-thousandths, and computes with
 * them without drifting. A single product or quotient of Decimals is passed through Exact, a
 * reduced fraction of 128-bit integers, and rounded as it returns. Longer formulas stay in Exact
 * until rounded() is called. The checked helpers throw std::domain_error when a fraction outgrows
 * its integers, so a wrapped product is not mistaken for an amount.
 */
#include "Decimal.h"

#include <QRegularExpression>

#include <algorithm>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace vireo {

using namespace Qt::StringLiterals;

std::optional<Decimal> Decimal::parse(const QString &input)
{
    const QString text = input.trimmed();
    static const QRegularExpression plain(u"^([+-]?)(\\d*)(?:\\.(\\d*))?$"_s);
    const auto m = plain.match(text);
    // The pattern also matches an empty text, a lone sign and a lone point, so at least one digit
    // is required here. Both "5." and ".5" pass.
    if (m.hasMatch() && (!m.captured(2).isEmpty() || !m.captured(3).isEmpty())) {
        const QString whole = m.captured(2);
        QString fraction = m.captured(3);
        // Fourteen digits times 10000 stay below 10^18, well inside 64 bits. Leading zeros count
        // towards the limit.
        if (whole.size() > 14)
            return std::nullopt;
        // Keep four places, rounding the fifth and later half away from zero.
        const bool roundUp = fraction.size() > 4 && fraction.at(4) >= u'5';
        fraction = fraction.left(4).leftJustified(4, u'0');
        // The sign is applied after rounding, which makes halves move away from zero: "-1.23456"
        // gives 10000 + 2345 + 1 = 12346 units, then -1.2346. A carry needs no special case, since
        // "0.99995" gives 9999 + 1 units, which is 1.
        qint64 units = whole.toLongLong() * Scale + fraction.toLongLong() + (roundUp ? 1 : 0);
        if (m.captured(1) == u"-"_s)
            units = -units;
        return Decimal(units);
    }
    // Exponent forms come from floating-point columns; the value is rounded to four places.
    bool ok = false;
    const double value = text.toDouble(&ok);
    // The bound keeps the scaled value at or below 9.0e18, within the range of qint64; infinities
    // and NaN are refused as well.
    if (!ok || !std::isfinite(value) || std::fabs(value) > 9.0e14)
        return std::nullopt;
    return Decimal(qint64(std::llround(value * Scale)));
}

std::optional<Decimal> Decimal::fromVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return fromInt(value.toLongLong());
    case QMetaType::Bool:
        return fromInt(value.toBool() ? 1 : 0);
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits identify a double exactly; parse() then rounds away the
        // binary tail, so 0.1 arrives as 0.10000000000000001 and is stored as 1000 units.
        return parse(QString::number(value.toDouble(), 'g', 17));
    default:
        return parse(value.toString());
    }
}

Decimal Decimal::operator*(Decimal other) const
{
    return (Exact(*this) * Exact(other)).rounded();
}

Decimal Decimal::operator/(Decimal other) const
{
    return (Exact(*this) / Exact(other)).rounded();
}

namespace {

using Wide = ExactWide;

[[noreturn]] void tooLarge()
{
    throw std::domain_error("The amount is too large to be computed.");
}

Wide checkedMultiply(Wide a, Wide b)
{
    Wide product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        tooLarge();
    return product;
}

Wide checkedAdd(Wide a, Wide b)
{
    Wide sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        tooLarge();
    return sum;
}

Wide magnitude(Wide value)
{
    return value < 0 ? -value : value;
}

// Euclid's algorithm on magnitudes. With one argument 0 the result is the other's magnitude, which
// is why a zero fraction reduces to 0/1.
Wide greatestCommonDivisor(Wide a, Wide b)
{
    a = magnitude(a);
    b = magnitude(b);
    while (b != 0) {
        const Wide rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

} // namespace

Exact::Exact(Decimal value)
    : Exact(Wide(value.units()), Wide(Decimal::Scale))
{ }

Exact::Exact(qint64 whole)
    : Exact(Wide(whole), Wide(1))
{ }

// Keeps each fraction in lowest terms with the sign in the numerator. The other operators and
// rounded() rely on the positive denominator.
Exact::Exact(Wide numerator, Wide denominator)
{
    if (denominator == 0)
        throw std::domain_error("Division by zero.");
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const Wide divisor = greatestCommonDivisor(numerator, denominator);
    m_numerator = divisor > 1 ? numerator / divisor : numerator;
    m_denominator = divisor > 1 ? denominator / divisor : denominator;
}

Exact Exact::operator*(const Exact &other) const
{
    // Cross-reduce first so that the products stay small.
    const Wide a = greatestCommonDivisor(m_numerator, other.m_denominator);
    const Wide b = greatestCommonDivisor(other.m_numerator, m_denominator);
    const Wide ga = a == 0 ? 1 : a;
    const Wide gb = b == 0 ? 1 : b;
    // For 2/3 times 3/4 the common factors 2 and 3 are removed crosswise, leaving 1 over 2 without
    // forming 6/12.
    return Exact(checkedMultiply(m_numerator / ga, other.m_numerator / gb),
        checkedMultiply(m_denominator / gb, other.m_denominator / ga));
}

Exact Exact::operator/(const Exact &other) const
{
    if (other.m_numerator == 0)
        throw std::domain_error("Division by zero.");
    // Multiplies by the reciprocal; a negative divisor puts its sign below the line, and the
    // constructor moves it back up.
    return *this * Exact(other.m_denominator, other.m_numerator);
}

Exact Exact::operator+(const Exact &other) const
{
    // Uses the least common denominator: for 1/6 + 1/4 the common factor is 2, so the numerators
    // are scaled by 2 and 3, giving 5/12.
    const Wide common = greatestCommonDivisor(m_denominator, other.m_denominator);
    const Wide left = other.m_denominator / common;
    const Wide right = m_denominator / common;
    return Exact(
        checkedAdd(checkedMultiply(m_numerator, left), checkedMultiply(other.m_numerator, right)),
        checkedMultiply(m_denominator, left));
}

Exact Exact::operator-(const Exact &other) const
{
    return *this + Exact(-other.m_numerator, other.m_denominator);
}

Decimal Exact::rounded() const
{
    const Wide scaled = checkedMultiply(magnitude(m_numerator), Wide(Decimal::Scale));
    Wide units = scaled / m_denominator;
    const Wide remainder = scaled % m_denominator;
    // Asks whether twice the remainder reaches the denominator, without a doubling that could
    // overflow. For 2/3, 20000 / 3 leaves 6666 and remainder 2, so the result is 0.6667.
    if (remainder >= m_denominator - remainder)
        ++units;
    if (units > Wide(std::numeric_limits<qint64>::max()))
        tooLarge();
    return Decimal::fromUnits(qint64(m_numerator < 0 ? -units : units));
}

// Differs from ToWholeNumber at exact halves: -2.5 becomes -3 here, but -2 there.
qint64 Decimal::roundedToWhole() const
{
    const qint64 half = Scale / 2;
    return m_units >= 0 ? (m_units + half) / Scale : -((-m_units + half) / Scale);
}

QString Decimal::toShortString() const
{
    QString text = toString(4);
    // Zeros may be trimmed only behind a decimal point; otherwise "150" would shrink to "15".
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

QString Decimal::toString(int decimals) const
{
    decimals = std::clamp(decimals, 0, 4);
    qint64 step = 1;
    for (int i = decimals; i < 4; ++i)
        step *= 10;
    const qint64 magnitude = m_units < 0 ? -m_units : m_units;
    // Works on the magnitude so that halves move away from zero. For 12.345 with two decimals,
    // step is 100 and (123450 + 50) / 100 gives 1235, printed as 12.35.
    const qint64 rounded = (magnitude + step / 2) / step; // in units of 10^-decimals
    qint64 divisor = 1;
    for (int i = 0; i < decimals; ++i)
        divisor *= 10;
    QString text = QString::number(rounded / divisor);
    if (decimals > 0)
        text += u'.' + QString::number(rounded % divisor).rightJustified(decimals, u'0');
    // An amount that rounds to zero gets no minus sign: -0.004 with two decimals is "0.00".
    if (m_units < 0 && rounded != 0)
        text.prepend(u'-');
    return text;
}

} // namespace vireo
