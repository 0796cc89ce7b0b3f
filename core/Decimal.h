#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace vireo {

// An exact decimal amount held as ten-thousandths in 64 bits (up to about 922 billion), for
// money and quantities that must add up to the last digit.
class Decimal
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Decimal() = default;
    static constexpr Decimal fromUnits(qint64 units) { return Decimal(units); }
    static constexpr Decimal fromInt(qint64 whole) { return Decimal(whole * Scale); }
    // Reads "12", "-3.75", "1e-3", " 4.5 "; no value for text that is not a number.
    static std::optional<Decimal> parse(const QString &text);
    // A database or screen value: numbers and numeric text; no value for null, empty or text.
    static std::optional<Decimal> fromVariant(const QVariant &value);

    qint64 units() const { return m_units; }
    // Rounded to `decimals` places, halves away from zero, as text with '.' ("0" format: 0).
    QString toString(int decimals) const;
    // Every stored decimal, without trailing zeros ("150", "12.5", "0.125").
    QString toShortString() const;
    // Rounded to a whole number, halves away from zero.
    qint64 roundedToWhole() const;
    double toDouble() const { return double(m_units) / Scale; }

    Decimal operator-() const { return Decimal(-m_units); }
    // Products and quotients rounded once to four places, halves away from zero. Division by
    // zero and results beyond the range throw std::domain_error.
    Decimal operator*(Decimal other) const;
    Decimal operator/(Decimal other) const;

    Decimal operator+(Decimal other) const { return Decimal(m_units + other.m_units); }
    Decimal operator-(Decimal other) const { return Decimal(m_units - other.m_units); }
    Decimal &operator+=(Decimal other)
    {
        m_units += other.m_units;
        return *this;
    }
    auto operator<=>(const Decimal &) const = default;

private:
    constexpr explicit Decimal(qint64 units)
        : m_units(units)
    { }
    qint64 m_units = 0;
};

// An exact fraction for formulas of several steps: every product, quotient, sum and
// difference is kept exact, and rounded() rounds once at the end (multiply first, divide
// last, round once). Throws std::domain_error on a division by zero or when a value outgrows
// 128 bits.
__extension__ typedef __int128 ExactWide;

class Exact
{
public:
    Exact(Decimal value);
    Exact(qint64 whole);

    Exact operator*(const Exact &other) const;
    Exact operator/(const Exact &other) const;
    Exact operator+(const Exact &other) const;
    Exact operator-(const Exact &other) const;
    bool isZero() const { return m_numerator == 0; }
    // To four places, halves away from zero.
    Decimal rounded() const;

private:
    Exact(ExactWide numerator, ExactWide denominator);
    ExactWide m_numerator;
    ExactWide m_denominator; // always positive
};

// A stored amount; null or unreadable counts as 0.
inline Decimal moneyOrZero(const QVariant &value)
{
    return Decimal::fromVariant(value).value_or(Decimal());
}
// An amount as it is bound into a money column.
inline QString storedMoney(const Decimal &value)
{
    return value.toString(4);
}

} // namespace vireo
