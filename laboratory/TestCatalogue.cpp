/*
 * Keeps laboratory tests in three linked tables: TMain holds a test, THeading its headings by
 * CODE, and TDes its parameters by CODE and HSNO. Changes that take several statements run in a
 * Transaction, with the reads they rest on inside it. HSNO and DSNO identify a row, while HPNo,
 * DPNO and SNO give its place in print, and the move methods change only the latter, through
 * swapPositions. The refusal checks stand apart from the deletes, so a caller asks first and
 * deletes after. The list methods run nothing: they return SQL with its values in placeholder
 * order.
 */
#include "TestCatalogue.h"

#include "Clock.h"
#include "DataHelpers.h"
#include "db/NumberAllocator.h"
#include "db/Transaction.h"

namespace vireo {

using namespace Qt::StringLiterals;

// The enumerators count from 0 in letter order, so kind C becomes 'A' + 2 = 'C'. TMain.POP stores
// these letters, so reordering TestKind would change the meaning of tests already saved.
QString kindLetter(TestKind kind)
{
    return QString(QChar(u'A' + int(kind)));
}

// Only the first character after trimming counts, in either case: " c2" is cut to "C", and 'C' -
// 'A' = 2 is TestKind::C.
std::optional<TestKind> kindFromLetter(const QString &letter)
{
    const QString l = letter.trimmed().left(1).toUpper();
    // Emptiness is tested first because l[0] must not be read from an empty string. The upper
    // bound has to grow with TestKind, or a new kind's letter would count as unknown.
    if (l.isEmpty() || l[0] < u'A' || l[0] > u'D')
        return std::nullopt;
    return TestKind(l[0].unicode() - u'A');
}

TestCatalogue::TestCatalogue(Database &db)
    : m_db(db)
{ }

qint64 TestCatalogue::nextSerial()
{
    // This number is for display before a save. saveSinglePageTest takes its own when it inserts,
    // so the stored serial can differ from the one returned here.
    return NextNumber(m_db, u"TMain"_s, u"SNO"_s);
}

std::optional<CatalogueTest> TestCatalogue::load(const QString &code)
{
    QSqlQuery row =
        m_db.exec(u"SELECT CODE, NAME, Price, POP, HID, SNO FROM TMain WHERE CODE = ?"_s, {code});
    if (!row.next())
        return std::nullopt;
    // The values are taken by position, so the SELECT list must keep this order. A missing or
    // unknown POP letter loads as kind A, an unreadable price as a default Decimal, and a NULL HID
    // as 0.
    return CatalogueTest {row.value(0).toString(), row.value(1).toString(),
        Decimal::fromVariant(row.value(2)).value_or(Decimal()),
        kindFromLetter(row.value(3).toString()).value_or(TestKind::A), row.value(4).toLongLong(),
        row.value(5).toLongLong()};
}

bool TestCatalogue::hasReportHeading(const QString &code)
{
    // The inner join yields no row both for an unknown code and for a test whose HID is NULL or
    // matches no heading, so all of these give false.
    return HasRows(m_db,
        u"SELECT TMain.CODE FROM TMain INNER JOIN TestRepHeading ON TMain.HID = "
        "TestRepHeading.HID WHERE TMain.CODE = ?"_s,
        {code});
}

std::optional<SingleLineDetails> TestCatalogue::singleLineDetails(const QString &code)
{
    QSqlQuery row = m_db.exec(
        u"SELECT UNIT, RESULT, Range FROM TDes WHERE CODE = ? ORDER BY HSNO, DSNO"_s, {code});
    // Only the first row in heading and parameter order is read. Nullopt means the code has no
    // parameter row at all, which differs from a row with empty fields.
    if (!row.next())
        return std::nullopt;
    return SingleLineDetails {
        row.value(0).toString(), row.value(1).toString(), row.value(2).toString()};
}

QList<HeadingRow> TestCatalogue::headings(const QString &code)
{
    QList<HeadingRow> rows;
    // HSNO settles the order of headings that share a position, so the list comes out the same way
    // each time.
    QSqlQuery query = m_db.exec(
        u"SELECT HSNO, HEADING, HPNo FROM THeading WHERE CODE = ? ORDER BY HPNo, HSNO"_s, {code});
    while (query.next())
        rows.append({query.value(0).toInt(), query.value(1).toString(), query.value(2).toInt()});
    return rows;
}

QList<ParameterRow> TestCatalogue::parameters(const QString &code, int heading)
{
    QList<ParameterRow> rows;
    QSqlQuery query = m_db.exec(u"SELECT DSNO, DES, UNIT, RESULT, Range, DPNO FROM TDes "
                                "WHERE CODE = ? AND HSNO = ? ORDER BY DPNO, DSNO"_s,
        {code, heading});
    while (query.next())
        rows.append({query.value(0).toInt(), query.value(1).toString(), query.value(2).toString(),
            query.value(3).toString(), query.value(4).toString(), query.value(5).toInt()});
    return rows;
}

qint64 TestCatalogue::saveSinglePageTest(const CatalogueTest &test)
{
    // The day of the save keeps a test still being defined from the login's clean-up.
    const QVariantList values {test.name.trimmed(), test.reportHeading, kindLetter(test.kind),
        test.price.toString(4), Clock::today()};
    // The lookup and the write share one transaction, because whether the code exists decides
    // between UPDATE and INSERT.
    Transaction transaction(m_db);
    qint64 serial = 0;
    if (const auto existing = load(test.code)) {
        // An existing test keeps its SNO, so saving it again does not move it in the print order.
        serial = existing->serial;
        m_db.exec(u"UPDATE TMain SET NAME = ?, HID = ?, POP = ?, Price = ?, SavedOn = ?, "
                  "AccTID = 120 WHERE CODE = ?"_s,
            values + QVariantList {test.code});
    } else {
        // The INSERT runs inside the callback, with the number it is handed as SNO. Both
        // statements start with the same five values in the same order, and only the trailing ones
        // differ: the code alone, or the code and the number.
        serial = allocateNumber(m_db, {u"TMain"_s, u"SNO"_s, {}, {}}, [&](qint64 n) {
            m_db.exec(u"INSERT INTO TMain (NAME, HID, POP, Price, SavedOn, AccTID, CODE, SNO) "
                      "VALUES (?, ?, ?, ?, ?, 120, ?, ?)"_s,
                values + QVariantList {test.code, n});
        });
    }
    transaction.commit();
    return serial;
}

qint64 TestCatalogue::saveSingleLineTest(const CatalogueTest &test, const SingleLineDetails &d)
{
    const QString name = test.name.trimmed();
    // A blank range is stored as a full stop, and this happens here only: addParameter and
    // updateParameter store the range exactly as given.
    const QString range = d.range.trimmed().isEmpty() ? u"."_s : d.range.trimmed();
    Transaction transaction(m_db);
    // Checked inside the transaction, so that no other station turns it into one meanwhile.
    if (const auto existing = load(test.code); existing && isSinglePage(existing->kind))
        throw DbError(DbError::Kind::Statement, SinglePageCodeText);
    // The TMain row is written first, by the same method that serves single-page tests, and the
    // heading and parameter rows follow under its code.
    const qint64 serial = saveSinglePageTest(test);
    // The heading repeats the test's name, so a renamed test has it renamed too. The UPDATE goes
    // by code alone, which suits a test with just one heading.
    if (HasRowsWhere(m_db, u"THeading"_s, u"HSNO"_s, u"CODE = ?"_s, {test.code}))
        m_db.exec(u"UPDATE THeading SET HEADING = ? WHERE CODE = ?"_s, {name, test.code});
    else
        m_db.exec(u"INSERT INTO THeading (CODE, HSNO, HEADING, HPNo) VALUES (?, 1, ?, 1)"_s,
            {test.code, name});
    // The number is read back rather than taken as 1, because a heading that was already there may
    // carry another one, and a new parameter must hang under the heading that exists.
    const QVariant heading =
        LookupValue(m_db, u"THeading"_s, u"HSNO"_s, u"CODE = ?"_s, {test.code}).get();
    // These four values lead both statements below, so their order must match DES, UNIT, RESULT,
    // Range in each. An existing parameter keeps its HSNO, DSNO and DPNO.
    const QVariantList details {name, d.unit.trimmed(), d.initialResult.trimmed(), range};
    if (HasRowsWhere(m_db, u"TDes"_s, u"DSNO"_s, u"CODE = ?"_s, {test.code}))
        m_db.exec(u"UPDATE TDes SET DES = ?, UNIT = ?, RESULT = ?, Range = ? WHERE CODE = ?"_s,
            details + QVariantList {test.code});
    else
        m_db.exec(u"INSERT INTO TDes (DES, UNIT, RESULT, Range, CODE, HSNO, DSNO, DPNO) "
                  "VALUES (?, ?, ?, ?, ?, ?, 1, 1)"_s,
            details + QVariantList {test.code, heading});
    transaction.commit();
    return serial;
}

int TestCatalogue::addHeading(const QString &code, const QString &heading)
{
    Transaction transaction(m_db);
    // The number is the heading's lasting identity, which TDes rows refer to by HSNO, while the
    // position may change. Heading 2 moved to the top still has number 2, and its parameters stay
    // with it.
    const int number = int(NextNumberWhere(m_db, u"THeading"_s, u"HSNO"_s, u"CODE = ?"_s, {code}));
    // Last in print order, after any gaps that moves or removals have left.
    const qint64 position = NextNumberWhere(m_db, u"THeading"_s, u"HPNo"_s, u"CODE = ?"_s, {code});
    m_db.exec(u"INSERT INTO THeading (CODE, HSNO, HEADING, HPNo) VALUES (?, ?, ?, ?)"_s,
        {code, number, heading.trimmed(), position});
    transaction.commit();
    return number;
}

void TestCatalogue::renameHeading(const QString &code, int heading, const QString &text)
{
    // The name is stored in THeading alone, so a rename needs no change in TDes, which refers to
    // the heading by number. An unknown heading matches no row and nothing changes.
    m_db.exec(u"UPDATE THeading SET HEADING = ? WHERE CODE = ? AND HSNO = ?"_s,
        {text.trimmed(), code, heading});
}

int TestCatalogue::addParameter(const QString &code, int heading, const QString &name,
    const QString &unit, const QString &initialResult, const QString &range)
{
    Transaction transaction(m_db);
    // Numbers and positions are counted within one heading, so DSNO 1 can occur under several
    // headings of a test. A parameter is identified only by code, heading and number together.
    const QString criteria = u"CODE = ? AND HSNO = ?"_s;
    const int number = int(NextNumberWhere(m_db, u"TDes"_s, u"DSNO"_s, criteria, {code, heading}));
    const qint64 position = NextNumberWhere(m_db, u"TDes"_s, u"DPNO"_s, criteria, {code, heading});
    m_db.exec(u"INSERT INTO TDes (CODE, HSNO, DSNO, DES, UNIT, RESULT, Range, DPNO) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {code, heading, number, name.trimmed(), unit.trimmed(), initialResult.trimmed(), range,
            position});
    transaction.commit();
    return number;
}

void TestCatalogue::updateParameter(const QString &code, int heading, int parameter,
    const QString &name, const QString &unit, const QString &initialResult, const QString &range)
{
    // The position is left out on purpose of the SET list: DPNO changes only through
    // moveParameter, so editing a parameter keeps its place.
    m_db.exec(u"UPDATE TDes SET DES = ?, UNIT = ?, RESULT = ?, Range = ? "
              "WHERE CODE = ? AND HSNO = ? AND DSNO = ?"_s,
        {name.trimmed(), unit.trimmed(), initialResult.trimmed(), range, code, heading, parameter});
}

void TestCatalogue::swapPositions(const QString &table, const QString &column,
    const QString &keyCriteria, const QVariantList &keyValues, const QString &orderCriteria,
    const QVariantList &orderValues, int step)
{
    // The key criteria pick out the row to move, and the order criteria the group it moves within.
    // Table, column and criteria are joined into the SQL as text, so they must be fixed strings
    // from this code; outside values go in the bound lists.
    Transaction transaction(m_db);
    const auto mine = m_db.scalar(
        u"SELECT "_s + column + u" FROM "_s + table + u" WHERE "_s + keyCriteria, keyValues);
    // With no such row there is nothing to move, and the transaction is closed without a change.
    if (!mine) {
        transaction.commit();
        return;
    }
    const qint64 position = ToWholeNumber(*mine);
    // The neighbour: the nearest position above or below among the rows being ordered.
    const QString neighbourSql = u"SELECT "_s + column + u" FROM "_s + table + u" WHERE "_s +
        orderCriteria + u" AND "_s + column + (step < 0 ? u" < ?"_s : u" > ?"_s) + u" ORDER BY "_s +
        column + (step < 0 ? u" DESC"_s : u" ASC"_s) + m_db.dialect().limitClause(1);
    // Only the sign of step matters: a negative one looks for the largest smaller position, any
    // other for the smallest larger one. With positions 1, 4 and 7, the row at 4 finds 7 for step
    // 1 and 1 for step -1. The position is bound last, as its placeholder follows the order
    // criteria.
    const auto neighbour = m_db.scalar(neighbourSql, orderValues + QVariantList {position});
    if (!neighbour) {
        transaction.commit();
        return;
    }
    const qint64 other = ToWholeNumber(*neighbour);
    // Through a free value, so that a unique position is never held twice at once.
    const QString update = u"UPDATE "_s + table + u" SET "_s + column + u" = ? WHERE "_s;
    // For a row at 4 and its neighbour at 7, the neighbour goes to -4, the row to 7, and then the
    // neighbour from -4 to 4. The neighbour is found by its position because its key is not known
    // here. This relies on stored positions being positive, so that the negative value is free.
    m_db.exec(update + orderCriteria + u" AND "_s + column + u" = ?"_s,
        QVariantList {-position} + orderValues + QVariantList {other});
    m_db.exec(update + keyCriteria, QVariantList {other} + keyValues);
    m_db.exec(update + orderCriteria + u" AND "_s + column + u" = ?"_s,
        QVariantList {position} + orderValues + QVariantList {-position});
    transaction.commit();
}

void TestCatalogue::moveHeading(const QString &code, int heading, int step)
{
    swapPositions(u"THeading"_s, u"HPNo"_s, u"CODE = ? AND HSNO = ?"_s, {code, heading},
        u"CODE = ?"_s, {code}, step);
}

void TestCatalogue::moveParameter(const QString &code, int heading, int parameter, int step)
{
    // The order criteria include the heading, so a parameter changes places only with others under
    // the same heading and stops at that heading's ends.
    swapPositions(u"TDes"_s, u"DPNO"_s, u"CODE = ? AND HSNO = ? AND DSNO = ?"_s,
        {code, heading, parameter}, u"CODE = ? AND HSNO = ?"_s, {code, heading}, step);
}

void TestCatalogue::moveTest(const QString &code, int step)
{
    // The whole catalogue is one group. The criteria "1 = 1" hold for each row and are there
    // because swapPositions appends its own condition with AND.
    swapPositions(u"TMain"_s, u"SNO"_s, u"CODE = ?"_s, {code}, u"1 = 1"_s, {}, step);
}

void TestCatalogue::swapTests(const QString &code, const QString &otherCode)
{
    Transaction transaction(m_db);
    const auto mine = m_db.scalar(u"SELECT SNO FROM TMain WHERE CODE = ?"_s, {code});
    const auto theirs = m_db.scalar(u"SELECT SNO FROM TMain WHERE CODE = ?"_s, {otherCode});
    // Both tests must exist, or one would be given a number with no partner to take the other.
    // With SNO 5 and 9, the first test goes to -5, the second to 5, and the first then to 9.
    if (mine && theirs && code != otherCode) {
        // Through a free value, so that a print order is never held twice at once.
        const QString update = u"UPDATE TMain SET SNO = ? WHERE CODE = ?"_s;
        m_db.exec(update, {-ToWholeNumber(*mine), code});
        m_db.exec(update, {ToWholeNumber(*mine), otherCode});
        m_db.exec(update, {ToWholeNumber(*theirs), code});
    }
    transaction.commit();
}

std::optional<QString> TestCatalogue::deleteRefusal(const QString &code)
{
    try {
        if (HasRowsWhere(m_db, u"LabTest"_s, u"InvNo"_s, u"Code = ?"_s, {code}) ||
            HasRowsWhere(m_db, u"PAccount"_s, u"SNO"_s, u"ACTNo = 120 AND Code = ?"_s, {code}))
            return TestInUseText;
    } catch (const DbError &) {
        // A failed check counts as use: deleting a test that has results would lose more than
        // refusing one that could have gone. Nullopt means that both lookups ran and found
        // nothing.
        return TestInUseText;
    }
    return std::nullopt;
}

void TestCatalogue::deleteTest(const QString &code)
{
    Transaction transaction(m_db);
    // Said explicitly as well as by the keys, for databases of earlier versions.
    m_db.exec(u"DELETE FROM TDes WHERE CODE = ?"_s, {code});
    // The order runs from the dependent rows to the test itself, so that no parameter or heading
    // is ever left pointing at a row already gone.
    m_db.exec(u"DELETE FROM THeading WHERE CODE = ?"_s, {code});
    m_db.exec(u"DELETE FROM TMain WHERE CODE = ?"_s, {code});
    transaction.commit();
}

std::optional<qint64> TestCatalogue::proposeReportHeading()
{
    // The search starts at 1, so a number freed by a deleted heading can be offered again. When
    // the first free number is 101, the range is full and nullopt is returned.
    const qint64 free = FirstFreeNumber(m_db, u"TestRepHeading"_s, u"HID"_s, 1);
    return free <= 100 ? std::optional<qint64>(free) : std::nullopt;
}

void TestCatalogue::saveReportHeading(qint64 id, const QString &name)
{
    Transaction transaction(m_db);
    // One method serves both a new heading and a rename: an id already in the table gets the new
    // name, and tests that refer to it by HID show that name from then on.
    if (HasRowsWhere(m_db, u"TestRepHeading"_s, u"HID"_s, u"HID = ?"_s, {id}))
        m_db.exec(u"UPDATE TestRepHeading SET HeadName = ? WHERE HID = ?"_s, {name.trimmed(), id});
    else
        m_db.exec(
            u"INSERT INTO TestRepHeading (HID, HeadName) VALUES (?, ?)"_s, {id, name.trimmed()});
    transaction.commit();
}

bool TestCatalogue::reportHeadingExists(qint64 id)
{
    return HasRowsWhere(m_db, u"TestRepHeading"_s, u"HID"_s, u"HID = ?"_s, {id});
}

std::pair<QString, QVariantList> TestCatalogue::reportHeadingsQuery()
{
    return {u"SELECT HID, HeadName FROM TestRepHeading ORDER BY HID"_s, {}};
}

std::pair<QString, QVariantList> TestCatalogue::testGroupQuery(const QString &code)
{
    // The columns are named: the grid's headings are taken as written here, and PostgreSQL
    // gives a view's names in lower case.
    return {u"SELECT Code, Heading, Des, Unit, Range, HPNo, DPNO FROM QTestGroup WHERE Code = ? "
            "ORDER BY Code, HPNo, DPNO"_s,
        {code}};
}

std::optional<QString> TestCatalogue::reportHeadingDeleteRefusal(qint64 id)
{
    try {
        if (HasRowsWhere(m_db, u"TMain"_s, u"CODE"_s, u"HID = ?"_s, {id}))
            return HeadingInUseText;
    } catch (const DbError &) {
        return HeadingInUseText;
    }
    return std::nullopt;
}

void TestCatalogue::deleteReportHeading(qint64 id)
{
    m_db.exec(u"DELETE FROM TestRepHeading WHERE HID = ?"_s, {id});
}

void TestCatalogue::assignReportHeading(const QString &code, qint64 id)
{
    // Only the reference is written, without a look at whether the heading exists. A caller that
    // needs to know uses reportHeadingExists first.
    m_db.exec(u"UPDATE TMain SET HID = ? WHERE CODE = ?"_s, {id, code});
}

std::pair<QString, QVariantList> TestCatalogue::testListQuery(
    SearchBy by, const QString &text, std::optional<TestKind> kind) const
{
    const Dialect &dialect = m_db.dialect();
    QString sql = u"SELECT SNO, CODE, NAME, POP, Price FROM TMain WHERE "_s +
        dialect.likePredicate(by == SearchBy::Code ? u"CODE"_s : u"NAME"_s);
    QVariantList values {Dialect::containsPattern(text.trimmed())};
    if (kind) {
        sql += u" AND POP = ?"_s;
        values << kindLetter(*kind);
    }
    // printOrderQuery finds and replaces this exact ORDER BY text, so a change in its wording here
    // must be made there too, or that list would stay sorted by name.
    return {sql + u" ORDER BY NAME"_s, values};
}

std::pair<QString, QVariantList> TestCatalogue::printOrderQuery(
    const QString &text, std::optional<TestKind> kind) const
{
    auto [sql, values] = testListQuery(SearchBy::Name, text, kind);
    sql.replace(u" ORDER BY NAME"_s, u" ORDER BY SNO, NAME"_s);
    return {sql, values};
}

std::pair<QString, QVariantList> TestCatalogue::singleLineListQuery(const QString &nameStart) const
{
    // The inner join leaves out tests without an existing report heading. The condition on kind
    // also gives the name filter below a WHERE clause to extend with AND.
    QString sql = u"SELECT TestRepHeading.HID, TestRepHeading.HeadName, TMain.SNO, TMain.CODE, "
                  "TMain.NAME, TMain.POP FROM TMain INNER JOIN TestRepHeading ON TMain.HID = "
                  "TestRepHeading.HID WHERE TMain.POP IN ('C', 'D')"_s;
    QVariantList values;
    if (!nameStart.trimmed().isEmpty()) {
        sql += u" AND "_s + m_db.dialect().likePredicate(u"TMain.NAME"_s);
        values << Dialect::prefixPattern(nameStart.trimmed());
    }
    return {sql + u" ORDER BY TestRepHeading.HID, TestRepHeading.HeadName, TMain.SNO, TMain.CODE"_s,
        values};
}

std::pair<QString, QVariantList> TestCatalogue::headingTestsQuery(
    qint64 heading, bool underHeading, const QString &nameStart) const
{
    // A NULL HID needs its own test, since NULL <> ? is not true in SQL and tests without a
    // heading would drop out of "all the others". The brackets keep the OR together when the name
    // filter is added with AND.
    QString sql = u"SELECT SNO, CODE, NAME, Price, HID, POP FROM TMain WHERE "_s +
        (underHeading ? u"HID = ?"_s : u"(HID IS NULL OR HID <> ?)"_s);
    QVariantList values {heading};
    if (!nameStart.trimmed().isEmpty()) {
        sql += u" AND "_s + m_db.dialect().likePredicate(u"NAME"_s);
        values << Dialect::prefixPattern(nameStart.trimmed());
    }
    return {sql + u" ORDER BY NAME"_s, values};
}

namespace {

// Shared by both price lists, with the ORDER BY kept apart so that a WHERE clause fits between
// them. A test whose HID matches no report heading is not listed.
const QString PriceListSelect =
    u"SELECT TestRepHeading.HeadName, TMain.POP AS TType, TMain.CODE, TMain.NAME, TMain.Price "
    "FROM TMain INNER JOIN TestRepHeading ON TMain.HID = TestRepHeading.HID"_s;
const QString PriceListOrder = u" ORDER BY TestRepHeading.HeadName, TMain.NAME"_s;

} // namespace

std::pair<QString, QVariantList> TestCatalogue::priceListQuery()
{
    return {PriceListSelect + PriceListOrder, {}};
}

std::pair<QString, QVariantList> TestCatalogue::priceListQuery(const QList<TestKind> &ticked)
{
    // No kind is 'X': with nothing ticked the list is empty.
    QStringList marks {u"?"_s};
    QVariantList values {u"X"_s};
    // Each kind adds one placeholder and one value, so the two lists stay equally long. With C and
    // D ticked, the clause is IN (?, ?, ?) with the values X, C, D.
    for (TestKind kind : ticked) {
        marks << u"?"_s;
        values << kindLetter(kind);
    }
    return {
        PriceListSelect + u" WHERE TMain.POP IN ("_s + marks.join(u", "_s) + u')' + PriceListOrder,
        values};
}

} // namespace vireo
