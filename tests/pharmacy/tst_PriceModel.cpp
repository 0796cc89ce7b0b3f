// The pharmacy's price model and exact decimal arithmetic.
#include "PriceModel.h"

#include <QTest>

#include <stdexcept>

using namespace vireo;
using namespace vireo::pharmacy;
using namespace Qt::StringLiterals;

namespace {

// The result of parse() is dereferenced unchecked, so use it only with literals that are valid
// numbers.
Decimal d(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

} // namespace

class tst_PriceModel : public QObject
{
    Q_OBJECT

private slots:
    void exactArithmetic_data();
    void exactArithmetic();
    void roundsOnceAtTheEnd();
    void divisionByZeroAndOverflowThrow();
    void stockCardProposals();
    void stockCardShowsProposalsRoundedOnce_data();
    void stockCardShowsProposalsRoundedOnce();
    void lineValues_data();
    void lineValues();
    void pairs_data();
    void pairs();
};

// Results keep four decimals, and a half goes away from zero: 0.0001 × 0.5 is 0.00005 and gives
// 0.0001, while the negative gives -0.0001. The short form drops trailing zeros, so 12.5 × 4 is
// written "50".
void tst_PriceModel::exactArithmetic_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("quotient");
    QTest::newRow("plain") << u"12.5"_s << u"4"_s << u"50"_s << u"3.125"_s;
    QTest::newRow("half rounds away from zero")
        << u"0.0001"_s << u"0.5"_s << u"0.0001"_s << u"0.0002"_s;
    QTest::newRow("negative half") << u"-0.0001"_s << u"0.5"_s << u"-0.0001"_s << u"-0.0002"_s;
    QTest::newRow("a third") << u"1"_s << u"3"_s << u"3"_s << u"0.3333"_s;
    QTest::newRow("two thirds") << u"2"_s << u"3"_s << u"6"_s << u"0.6667"_s;
    QTest::newRow("large money") << u"99999999.9999"_s << u"1"_s << u"99999999.9999"_s
                                 << u"99999999.9999"_s;
}

void tst_PriceModel::exactArithmetic()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, product);
    QFETCH(QString, quotient);
    const Decimal x = *Decimal::parse(a);
    const Decimal y = *Decimal::parse(b);
    QCOMPARE((x * y).toShortString(), product);
    QCOMPARE((x / y).toShortString(), quotient);
}

void tst_PriceModel::roundsOnceAtTheEnd()
{
    // Rounding each step would give 0.3333 × 3 = 0.9999; one rounding at the end gives 1.
    QCOMPARE(((Exact(1) / Exact(3)) * Exact(3)).rounded().toShortString(), u"1"_s);
    // The same sum in Decimal, which rounds at each operator: 1 / 3 is already 0.3333 when it is
    // multiplied. Chains of steps therefore belong in Exact, with one rounded() at the end.
    QCOMPARE(((d("1") / d("3")) * d("3")).toShortString(), u"0.9999"_s);
}

// Both failures have to raise std::domain_error and not yield a wrong amount. The product here is
// 8.1 × 10^23, and the error is expected by the time the exact value is rounded back to a Decimal.
void tst_PriceModel::divisionByZeroAndOverflowThrow()
{
    QVERIFY_THROWS_EXCEPTION(std::domain_error, d("5") / Decimal());
    QVERIFY_THROWS_EXCEPTION(
        std::domain_error, (Exact(d("900000000000")) * Exact(d("900000000000"))).rounded());
}

void tst_PriceModel::stockCardProposals()
{
    // Retail 120 less 10 % is the trade price 108; 5 % more off gives the cost 102.6; a cost of
    // 97.2 typed back gives an extra discount of 10 %.
    QCOMPARE(proposedTradePrice(d("120"), d("10")).toString(3), u"108.000"_s);
    QCOMPARE(costAfterDiscount(d("108"), d("5")).toString(3), u"102.600"_s);
    // 97.2 / 108 is 0.9, so 10 % was taken off. The function is the reverse of
    // costAfterDiscount().
    QCOMPARE(extraDiscountForCost(d("108"), d("97.2")), std::optional(d("10")));
    // A trade price of 0 leaves the discount as it is.
    QCOMPARE(extraDiscountForCost(Decimal(), d("97.2")), std::nullopt);
    // The margin divides by the trade price; for a price of 0 it answers 0 where a plain division
    // would throw.
    QCOMPARE(marginOnTradePrice(Decimal(), d("5")), Decimal());
}

// The rows at 1.23445 tell one rounding from two. Rounded once to three places it is 1.234;
// rounded to 1.2345 first, the half would then go up to 1.235.
void tst_PriceModel::stockCardShowsProposalsRoundedOnce_data()
{
    QTest::addColumn<QString>("proposal");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("shown");
    QTest::newRow("trade price 120 less 10 %") << u"tp"_s << u"120"_s << u"10"_s << u"108.000"_s;
    QTest::newRow("cost 108 less 5 %") << u"cost"_s << u"108"_s << u"5"_s << u"102.600"_s;
    QTest::newRow("extra discount for cost 97.2 of 108")
        << u"extra"_s << u"108"_s << u"97.2"_s << u"10.000"_s;
    // Halves at the fourth place are rounded from the exact value, not from four places.
    QTest::newRow("trade price 2.4689 less 50 %: 1.23445")
        << u"tp"_s << u"2.4689"_s << u"50"_s << u"1.234"_s;
    QTest::newRow("cost 2.4689 less 50 %: 1.23445")
        << u"cost"_s << u"2.4689"_s << u"50"_s << u"1.234"_s;
    // The ratio 12.3455 is rounded to 12.346 before it is taken from 100.
    QTest::newRow("extra discount for cost 12.3455 of 100")
        << u"extra"_s << u"100"_s << u"12.3455"_s << u"87.654"_s;
    // An empty text stands for "no proposal", which is what the test writes for an empty optional.
    QTest::newRow("extra discount for a trade price of 0")
        << u"extra"_s << u"0"_s << u"5"_s << QString();
}

void tst_PriceModel::stockCardShowsProposalsRoundedOnce()
{
    QFETCH(QString, proposal);
    QFETCH(QString, first);
    QFETCH(QString, second);
    const Decimal a = *Decimal::parse(first);
    const Decimal b = *Decimal::parse(second);
    // Any word other than "tp" and "cost" is taken as the extra discount, so a new kind of
    // proposal needs a branch of its own.
    const std::optional<Decimal> value = proposal == u"tp"_s ? proposedTradePrice(a, b, 3)
        : proposal == u"cost"_s                              ? costAfterDiscount(a, b, 3)
                                                             : proposedExtraDiscount(a, b, 3);
    QTEST(value ? value->toString(3) : QString(), "shown");
}

// Purchase: (95 + 2) × 3 = 291. Sale: 13 pieces of 10 are 1.3 packs at 45 + 1, which gives 59.8.
// Profit: 1.3 × (45 - 40) = 6.5, so the tax is not counted as profit.
void tst_PriceModel::lineValues_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");
    QTest::newRow("purchase: (100 less 5 % + 2 tax) x 3") << u"purchase"_s << u"291"_s;
    QTest::newRow("sale: 1 pack 3 pieces of 10 at 50, 10 % off, 1 tax") << u"sale"_s << u"59.8"_s;
    QTest::newRow("profit of that sale at cost 40") << u"profit"_s << u"6.5"_s;
    QTest::newRow("sale of 1 piece of 3 at 10: exact third") << u"third"_s << u"3.3333"_s;
}

void tst_PriceModel::lineValues()
{
    QFETCH(QString, what);
    QFETCH(QString, expected);
    Decimal value;
    if (what == u"purchase"_s)
        value = purchaseLineNet(d("100"), d("5"), d("2"), 3);
    else if (what == u"sale"_s)
        value = saleLineNet(d("50"), d("10"), d("1"), {1, 3}, 10);
    else if (what == u"profit"_s)
        value = saleLineProfit(d("50"), d("10"), d("40"), {1, 3}, 10);
    else
        value = saleLineNet(d("10"), Decimal(), Decimal(), {0, 1}, 3);
    QCOMPARE(value.toShortString(), expected);
}

// The value is pieces / pack × 90, so 3 of 10 pieces give 27 and 4 pieces of a 3-piece pack give
// 120. Below zero both parts carry the sign: -13 pieces are -1 pack and -3 pieces, worth -117.
void tst_PriceModel::pairs_data()
{
    QTest::addColumn<QVariant>("storedPack");
    QTest::addColumn<qint64>("pieces");
    QTest::addColumn<qint64>("qty");
    QTest::addColumn<qint64>("units");
    QTest::addColumn<QString>("valueAt90");
    QTest::newRow("3 pieces of a 10-piece pack")
        << QVariant(10) << qint64(3) << qint64(0) << qint64(3) << u"27"_s;
    QTest::newRow("a 3-piece pack, 4 pieces")
        << QVariant(3) << qint64(4) << qint64(1) << qint64(1) << u"120"_s;
    QTest::newRow("an empty pack is 1")
        << QVariant() << qint64(2) << qint64(2) << qint64(0) << u"180"_s;
    QTest::newRow("a pack of 0 is 1")
        << QVariant(0) << qint64(2) << qint64(2) << qint64(0) << u"180"_s;
    QTest::newRow("below zero keeps its sign")
        << QVariant(10) << qint64(-13) << qint64(-1) << qint64(-3) << u"-117"_s;
}

void tst_PriceModel::pairs()
{
    QFETCH(QVariant, storedPack);
    QFETCH(qint64, pieces);
    QFETCH(qint64, qty);
    QFETCH(qint64, units);
    QFETCH(QString, valueAt90);
    const qint64 pack = packOrOne(storedPack);
    const QuantityPair pair = pairOf(pieces, pack);
    QCOMPARE(pair, (QuantityPair {qty, units}));
    // Turning the pair back has to give the same pieces, also below zero.
    QCOMPARE(piecesOf(pair, pack), pieces);
    QCOMPARE(valueOfPair(d("90"), pair, pack).toShortString(), valueAt90);
}

// Nothing here touches the screen, so the test runs on a core application without a window system.
QTEST_GUILESS_MAIN(tst_PriceModel)
#include "tst_PriceModel.moc"
