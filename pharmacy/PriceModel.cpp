/*
 * Turns typed text into checked numbers and computes pack, price, discount and margin figures for
 * stock and purchase lines. The functions hold no state: the formulas build an Exact value from
 * Decimal inputs and round it at the end, through roundedTo or rounded(). Pairs of packs and loose
 * pieces are brought to a single amount in packs by packsOf before they meet a price. The
 * conversions divide by the pack, so callers must pass a nonzero one, which packOrOne provides.
 */
#include "PriceModel.h"

#include "CommandRunner.h"

#include <QCoreApplication>

#include <algorithm>

namespace vireo::pharmacy {

namespace {

// price × (100 − percent) / 100, kept exact.
Exact lessPercent(Decimal price, Decimal percent)
{
    return Exact(price) * (Exact(100) - Exact(percent)) / Exact(100);
}

// Rounded once to `decimals` places (0 to 4), halves away from zero.
Decimal roundedTo(const Exact &value, int decimals)
{
    // A Decimal keeps four places, so step is the number of its units in one unit of the wanted
    // place. For 12.3456 at 2 decimals step is 100: 0.123456 rounds to 0.1235, and 1235 units ×
    // 100 gives 12.35.
    qint64 step = 1;
    for (int d = std::clamp(decimals, 0, 4); d < 4; ++d)
        step *= 10;
    return Decimal::fromUnits((value / Exact(step)).rounded().units() * step);
}

} // namespace

Decimal typedAmount(const QString &text, const QString &caption)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const auto value = Decimal::parse(trimmed);
    if (!value)
        throw CommandRefused(caption,
            QCoreApplication::translate("PriceModel", "%1 \"%2\" is not a number.")
                .arg(caption, trimmed));
    if (*value < Decimal())
        throw CommandRefused(caption,
            QCoreApplication::translate("PriceModel", "%1 %2 is below 0.")
                .arg(caption, value->toShortString()));
    return *value;
}

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::optional<qint64> typedWholeNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    // Text with a fraction, such as "2.5", and numbers too large for qint64 leave ok false and
    // give no value.
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

qint64 packOrOne(const QVariant &pack)
{
    const auto value = Decimal::fromVariant(pack);
    if (!value)
        return 1;
    // The pack is rounded before the test, so a stored 0.4 becomes 0 and then counts as 1. The
    // result can therefore be used as a divisor.
    const qint64 whole = value->roundedToWhole();
    return whole < 1 ? 1 : whole;
}

qint64 piecesOf(const QuantityPair &pair, qint64 pack)
{
    return pair.qty * pack + pair.units;
}

QuantityPair pairOf(qint64 pieces, qint64 pack)
{
    // Division in C++ truncates toward zero: loose pieces keep the sign of the total and stay
    // below the pack.
    return {pieces / pack, pieces % pack};
}

Exact packsOf(const QuantityPair &pair, qint64 pack)
{
    // With a pack of 10, 2 packs and 5 pieces are 25 pieces, or 2.5 packs.
    return Exact(piecesOf(pair, pack)) / Exact(pack);
}

Decimal proposedTradePrice(Decimal retail, Decimal companyDiscount, int decimals)
{
    return roundedTo(lessPercent(retail, companyDiscount), decimals);
}

Decimal costAfterDiscount(Decimal tradePrice, Decimal extraDiscount, int decimals)
{
    return roundedTo(lessPercent(tradePrice, extraDiscount), decimals);
}

std::optional<Decimal> proposedExtraDiscount(Decimal tradePrice, Decimal cost, int decimals)
{
    if (tradePrice == Decimal())
        return std::nullopt;
    // A trade price of 3 and a cost of 2 give a ratio of 66.667 at three places and a discount of
    // 33.333; extraDiscountForCost gives 33.3333 for the same prices.
    return Decimal::fromInt(100) -
        roundedTo(Exact(cost) * Exact(100) / Exact(tradePrice), decimals);
}

std::optional<Decimal> extraDiscountForCost(Decimal tradePrice, Decimal cost)
{
    if (tradePrice == Decimal())
        return std::nullopt;
    return ((Exact(tradePrice) - Exact(cost)) * Exact(100) / Exact(tradePrice)).rounded();
}

Decimal marginOnTradePrice(Decimal tradePrice, Decimal cost)
{
    return extraDiscountForCost(tradePrice, cost).value_or(Decimal());
}

Decimal purchaseLineNet(
    Decimal tradePrice, Decimal extraDiscount, Decimal salesTax, qint64 qty, int decimals)
{
    return roundedTo(
        (lessPercent(tradePrice, extraDiscount) + Exact(salesTax)) * Exact(qty), decimals);
}

Decimal purchaseCostPerPack(
    Decimal tradePrice, Decimal extraDiscount, qint64 qty, qint64 bonus, int decimals)
{
    // Guards the division below. At a trade price of 100 less 10 %, 10 packs with 2 free cost 90 ×
    // 10 / 12 = 75 each; sales tax is not part of this cost.
    if (qty + bonus == 0)
        return {};
    return roundedTo(
        lessPercent(tradePrice, extraDiscount) * Exact(qty) / Exact(qty + bonus), decimals);
}

Decimal saleLineNet(Decimal salePrice, Decimal discount, Decimal salesTax, const QuantityPair &pair,
    qint64 pack, int decimals)
{
    return roundedTo(
        (lessPercent(salePrice, discount) + Exact(salesTax)) * packsOf(pair, pack), decimals);
}

Decimal saleLineProfit(Decimal salePrice, Decimal discount, Decimal cost, const QuantityPair &pair,
    qint64 pack, int decimals)
{
    return roundedTo(
        (lessPercent(salePrice, discount) - Exact(cost)) * packsOf(pair, pack), decimals);
}

Decimal valueOfPair(Decimal pricePerPack, const QuantityPair &pair, qint64 pack)
{
    return (Exact(pricePerPack) * packsOf(pair, pack)).rounded();
}

} // namespace vireo::pharmacy
