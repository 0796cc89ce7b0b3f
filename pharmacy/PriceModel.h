#pragma once

#include "Decimal.h"

#include <QVariant>

#include <optional>

// The pharmacy's quantity and price model. Prices are per pack; percentages are plain numbers
// (5 means 5 %). Every formula multiplies first, divides last and rounds once.
namespace vireo::pharmacy {

// A quantity held as whole packs and loose pieces.
struct QuantityPair
{
    qint64 qty = 0;
    qint64 units = 0;
    bool operator==(const QuantityPair &) const = default;
};

// A whole number of packs or pieces typed into a field: blank is 0; no value for text that is
// not a whole number of at least 0.
std::optional<qint64> typedWholeNumber(const QString &text);

// A price or percentage typed into an entry row: blank is 0; anything else must be a number of
// at least 0, or the command is refused under `caption`.
Decimal typedAmount(const QString &text, const QString &caption);
// Codes and batches compare without regard to case.
bool sameText(const QString &a, const QString &b);

// A stored pack size: an empty, zero or negative pack counts as 1.
qint64 packOrOne(const QVariant &pack);
// The pieces of a pair: qty × pack + units.
qint64 piecesOf(const QuantityPair &pair, qint64 pack);
// Pieces as a pair whose loose pieces stay below the pack (with the sign of the total).
QuantityPair pairOf(qint64 pieces, qint64 pack);
// The value of a pair in packs, exactly: qty + units / pack.
Exact packsOf(const QuantityPair &pair, qint64 pack);

// Retail × (1 − company discount / 100): the trade price the stock card proposes, rounded once
// to `decimals` places (0 to 4; the card shows three).
Decimal proposedTradePrice(Decimal retail, Decimal companyDiscount, int decimals = 4);
// Trade price × (1 − extra discount / 100): the cost of a pack, rounded once to `decimals`.
Decimal costAfterDiscount(Decimal tradePrice, Decimal extraDiscount, int decimals = 4);
// The extra discount that gives this cost: (trade price − cost) × 100 / trade price. No value
// for a trade price of 0 (the discount is then left as it is).
std::optional<Decimal> extraDiscountForCost(Decimal tradePrice, Decimal cost);
// The extra discount the stock card proposes for a cost typed: 100 − cost × 100 / trade price,
// the ratio rounded once to `decimals` places before the subtraction. No value for a trade
// price of 0.
std::optional<Decimal> proposedExtraDiscount(Decimal tradePrice, Decimal cost, int decimals = 3);
// The margin on trade price: (trade price − cost) × 100 / trade price; 0 for a price of 0.
Decimal marginOnTradePrice(Decimal tradePrice, Decimal cost);

// A purchase line: (trade price × (1 − disc / 100) + sales tax) × packs, rounded once to
// `decimals` places.
Decimal purchaseLineNet(
    Decimal tradePrice, Decimal extraDiscount, Decimal salesTax, qint64 qty, int decimals = 4);
// The cost of one pack of a purchase line: trade price × (1 − disc / 100) × packs / (packs +
// bonus packs), so the free packs lower the cost of every pack; rounded once to `decimals`.
// 0 for a line of no packs.
Decimal purchaseCostPerPack(
    Decimal tradePrice, Decimal extraDiscount, qint64 qty, qint64 bonus, int decimals = 4);
// A sale line: (sale price × (1 − disc / 100) + sales tax) × (qty + units / pack), rounded
// once to `decimals` places.
Decimal saleLineNet(Decimal salePrice, Decimal discount, Decimal salesTax, const QuantityPair &pair,
    qint64 pack, int decimals = 4);
// Profit of a sale line: (sale price × (1 − disc / 100) − cost) × (qty + units / pack), rounded
// once to `decimals` places.
Decimal saleLineProfit(Decimal salePrice, Decimal discount, Decimal cost, const QuantityPair &pair,
    qint64 pack, int decimals = 4);
// A per-pack price times a pair: price × (qty + units / pack).
Decimal valueOfPair(Decimal pricePerPack, const QuantityPair &pair, qint64 pack);

} // namespace vireo::pharmacy
