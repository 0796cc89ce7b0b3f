// The shared lookups, counters, fillers and tags, on the engine of this run.
#include "DataHelpers.h"
#include "ListFillers.h"
#include "MessageRecorder.h"
#include "Tags.h"
#include "TestDatabase.h"

#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Runs the lookup, numbering, summing, filling and tagging helpers against a live test database
// and compares what they return or show with literal values. Qt Test calls init() before and
// cleanup() after every test function and every data row, so each case starts from a newly made
// Items table and can reuse the same SNO values. A function with a _data() partner runs once per
// row of it and reads that row's columns through QFETCH or QTEST. Rows get in through
// insertNumbers() where only the numbers matter, and through direct INSERTs where the text or
// nulls matter.
class tst_DataHelpers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nextNumbers_data();
    void nextNumbers();
    void lookupValueStates();
    void countRecordsAndLastValue();
    void hasRows();
    void firstFreeNumber_data();
    void firstFreeNumber();
    void sumQuery_data();
    void sumQuery();
    void sumQueryOfOneTextRowIsAnError();
    void loadRowValues();
    void renumber();
    void insertRowsKeepsWithinTheEnginesLimit();
    void fillListItemsCarryTheirKeys();
    void fillListOverNoRowLeavesNothingSelected();
    void fillListWideAndAppend();
    void appendListShowsAnErrorUnderError();
    void fillGrid();
    void randomTagsAreNewAndStartWithALetter();
    void textIsCaseInsensitiveAndRoundTrips_data();
    void textIsCaseInsensitiveAndRoundTrips();
    void likeMatchesTypedWildcardsLiterally();
    void datePartsAndMonthKeys();

private:
    std::unique_ptr<TestDatabase> m_test;
    // Dereferences m_test, so it may be called only between init() and cleanup(), and the
    // reference must not be kept beyond cleanup().
    Database &db() { return m_test->db(); }
    void insertNumbers(const QList<int> &numbers);
};

void tst_DataHelpers::init()
{
    m_test = std::make_unique<TestDatabase>();
    // SNO carries no unique constraint on purpose of the data: the "duplicates" row of
    // firstFreeNumber_data() stores 1 and 2 twice, which a key would refuse. Columns left out of
    // an INSERT are null, and several tests count on that.
    m_test->createTable(u"CREATE TABLE Items (SNO INTEGER, Name ${TEXT}, Grp INTEGER, "
                        "Amount ${MONEY}, Note ${TEXT}, RNDT ${TEXT})"_s);
}

void tst_DataHelpers::cleanup()
{
    m_test.reset();
}

// Derives the whole row from the number: 7 becomes SNO 7, Name "item 7", Grp 1. Odd numbers are
// thus group 1 and even ones group 0, which the conditions on Grp rely on, and the name still
// tells the original number after SNO has been changed.
void tst_DataHelpers::insertNumbers(const QList<int> &numbers)
{
    for (int n : numbers)
        db().exec(u"INSERT INTO Items (SNO, Name, Grp) VALUES (?, ?, ?)"_s,
            {n, u"item %1"_s.arg(n), n % 2});
}

// The next number is the highest stored one plus one, so 1, 2 and 7 give 8 and the gap at 3 is not
// filled. nextOdd looks at group 1 only: with 2 and 4 stored no row qualifies, and counting starts
// at 1 although the table is not empty.
void tst_DataHelpers::nextNumbers_data()
{
    QTest::addColumn<QList<int>>("stored");
    QTest::addColumn<qint64>("next");
    QTest::addColumn<qint64>("nextOdd");
    QTest::newRow("empty table") << QList<int> {} << qint64(1) << qint64(1);
    QTest::newRow("1, 2 and 7") << QList<int> {1, 2, 7} << qint64(8) << qint64(8);
    QTest::newRow("no odd row") << QList<int> {2, 4} << qint64(5) << qint64(1);
}

void tst_DataHelpers::nextNumbers()
{
    QFETCH(QList<int>, stored);
    insertNumbers(stored);
    QTEST(NextNumber(db(), u"Items"_s, u"SNO"_s), "next");
    QTEST(NextNumberWhere(db(), u"Items"_s, u"SNO"_s, u"Grp = ?"_s, {1}), "nextOdd");
}

void tst_DataHelpers::lookupValueStates()
{
    db().exec(u"INSERT INTO Items (SNO, Name, Note) VALUES (1, 'first', NULL)"_s);

    const LookupResult found = LookupValue(db(), u"Items"_s, u"Name"_s, u"SNO = ?"_s, {1});
    QCOMPARE(found.state(), LookupResult::State::Value);
    QCOMPARE(found.get().toString(), u"first"_s);

    // A null column in an existing row is not the same as a missing row: hasRow() stays true and
    // get() returns a null value without throwing.
    const LookupResult null = LookupValue(db(), u"Items"_s, u"Note"_s, u"SNO = ?"_s, {1});
    QVERIFY(null.hasRow());
    QVERIFY(null.get().isNull());

    // A missing row: a screen that ignores errors keeps what it showed; using it is an error.
    const LookupResult missing = LookupValue(db(), u"Items"_s, u"Name"_s, u"SNO = ?"_s, {99});
    QCOMPARE(missing.state(), LookupResult::State::NoRow);
    QCOMPARE(missing.valueOr(u"previous"_s).toString(), u"previous"_s);
    QVERIFY_THROWS_EXCEPTION(DbError, missing.get());

    // A failing query gives an empty value instead of an error.
    const LookupResult failed = LookupValue(db(), u"NoSuchTable"_s, u"Name"_s, u"SNO = ?"_s, {1});
    QCOMPARE(failed.state(), LookupResult::State::Failed);
    QVERIFY(!failed.get().isValid());
}

void tst_DataHelpers::countRecordsAndLastValue()
{
    // Stored out of order so that the results below depend on the sort expression and not on the
    // order of insertion. The odd numbers 3 and 1 make up group 1, hence the count of 2; an empty
    // condition counts the whole table.
    insertNumbers({3, 1, 2});
    QCOMPARE(CountRecords(db(), u"Items"_s, u"Grp = ?"_s, {1}), 2);
    QCOMPARE(CountRecords(db(), u"Items"_s, QString()), 3);
    // A failing query counts as 0 here, so a caller cannot tell a broken query from an empty
    // result by the number alone.
    QCOMPARE(CountRecords(db(), u"NoSuchTable"_s, u"SNO = ?"_s, {1}), 0);

    // The value comes from the last row in the given order. Group 1 sorted by SNO is 1, 3, so the
    // name is "item 3"; the descending sort below reads 3, 2, 1 and therefore ends at 1.
    QCOMPARE(LastValueWhere(db(), u"Items"_s, u"Name"_s, u"Grp = ?"_s, {1}, u"SNO"_s).toString(),
        u"item 3"_s);
    QCOMPARE(
        LastValueWhere(db(), u"Items"_s, u"SNO"_s, u"SNO > ?"_s, {0}, u"SNO DESC"_s).toInt(), 1);
    QCOMPARE(LastValueWhere(db(), u"Items"_s, u"SNO"_s, u"SNO > ?"_s, {50}, u"SNO"_s).toInt(), 0);
    QVERIFY(!LastValueWhere(db(), u"NoSuchTable"_s, u"SNO"_s, QString(), {}, u"SNO"_s).isValid());
}

void tst_DataHelpers::hasRows()
{
    insertNumbers({1});
    QVERIFY(HasRowsWhere(db(), u"Items"_s, u"SNO"_s, u"SNO = ?"_s, {1}));
    QVERIFY(!HasRowsWhere(db(), u"Items"_s, u"SNO"_s, u"SNO = ?"_s, {2}));
    // The stored name is "item 1", so this finds its row only if text comparison ignores case.
    QVERIFY(HasRows(db(), u"SELECT SNO FROM Items WHERE Name = ?"_s, {u"ITEM 1"_s}));
    QVERIFY(!HasRows(db(), u"SELECT SNO FROM Items WHERE Name = ?"_s, {u"x"_s}));
    // Unlike CountRecords(), this helper raises when its query fails.
    QVERIFY_THROWS_EXCEPTION(DbError, HasRows(db(), u"SELECT nothing FROM NoSuchTable"_s));
}

// The search begins at start itself and returns the first number not stored. With 1, 2, 4, 5, 7
// and start 4, the free 3 is passed over, 4 and 5 are taken, and the answer is 6. Repeated numbers
// must not shift the result: 1, 1, 2, 2, 5 still gives 3.
void tst_DataHelpers::firstFreeNumber_data()
{
    QTest::addColumn<QList<int>>("stored");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("free");
    QTest::newRow("empty") << QList<int> {} << qint64(1) << qint64(1);
    QTest::newRow("gap at 3") << QList<int> {1, 2, 4} << qint64(1) << qint64(3);
    QTest::newRow("no gap") << QList<int> {1, 2, 3} << qint64(1) << qint64(4);
    QTest::newRow("start after gap") << QList<int> {1, 2, 4, 5, 7} << qint64(4) << qint64(6);
    QTest::newRow("start free") << QList<int> {1, 2} << qint64(10) << qint64(10);
    QTest::newRow("duplicates") << QList<int> {1, 1, 2, 2, 5} << qint64(1) << qint64(3);
}

void tst_DataHelpers::firstFreeNumber()
{
    QFETCH(QList<int>, stored);
    QFETCH(qint64, start);
    insertNumbers(stored);
    QTEST(FirstFreeNumber(db(), u"Items"_s, u"SNO"_s, start), "free");
}

// Over several rows, a text that is no number adds nothing: 1.5 + 2.5 + "x" is 4. A single row is
// returned as a whole number, so 41.6 becomes 42. Nulls and an empty result both count as 0.
void tst_DataHelpers::sumQuery_data()
{
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QString>("sum");
    QTest::newRow("1.5, 2.5 and a text") << QStringList {u"1.5"_s, u"2.5"_s, u"x"_s} << u"4"_s;
    QTest::newRow("no row") << QStringList {} << u"0"_s;
    QTest::newRow("one null row") << QStringList {QString()} << u"0"_s;
    QTest::newRow("one number") << QStringList {u"41.6"_s} << u"42"_s;
    QTest::newRow("nulls among numbers") << QStringList {QString(), u"7"_s, QString()} << u"7"_s;
}

void tst_DataHelpers::sumQuery()
{
    QFETCH(QStringList, notes);
    int sno = 0;
    // A null QString in the data row stands for a NULL Note. SNO counts up from 1, so ORDER BY SNO
    // reads the notes back in the order they were listed.
    for (const QString &note : std::as_const(notes))
        db().exec(u"INSERT INTO Items (SNO, Note) VALUES (?, ?)"_s,
            {++sno, note.isNull() ? QVariant() : QVariant(note)});
    QTEST(SumQuery(db(), u"SELECT Note FROM Items ORDER BY SNO"_s), "sum");
}

// The same kind of text that is skipped among several rows is an error when it is the only row.
// The exception is caught by hand because its kind has to be compared as well; QFAIL is reached
// only if nothing was thrown.
void tst_DataHelpers::sumQueryOfOneTextRowIsAnError()
{
    db().exec(u"INSERT INTO Items (SNO, Note) VALUES (1, 'abc')"_s);
    try {
        SumQuery(db(), u"SELECT Note FROM Items"_s);
        QFAIL("a text value was summed");
    } catch (const DbError &error) {
        QCOMPARE(error.kind(), DbError::Kind::TypeMismatch);
    }
}

void tst_DataHelpers::loadRowValues()
{
    db().exec(u"INSERT INTO Items (SNO, Name, Note) VALUES (5, 'five', NULL)"_s);
    // The last argument is the number of columns to take, here 3 of the 4 selected. A null column,
    // an index past that count and every column of a row that was not found read as a single
    // space, not as an empty string.
    const SharedValueArray row =
        LoadRowValues(db(), u"SELECT SNO, Name, Note, Grp FROM Items WHERE SNO = ?"_s, {5}, 3);
    QCOMPARE(row[0].toInt(), 5);
    QCOMPARE(row[1].toString(), u"five"_s);
    QCOMPARE(row[2].toString(), u" "_s); // null
    QCOMPARE(row[3].toString(), u" "_s); // beyond n
    QCOMPARE(row[9].toString(), u" "_s);

    const SharedValueArray none =
        LoadRowValues(db(), u"SELECT SNO FROM Items WHERE SNO = ?"_s, {6}, 1);
    QCOMPARE(none[0].toString(), u" "_s);
}

void tst_DataHelpers::renumber()
{
    // In order of value these are 2, 4, 5, 9 and become 1, 2, 3, 4. The names keep the old
    // numbers, so "2=item 4" proves that the row stored last was placed by its number and not by
    // its insertion.
    insertNumbers({2, 5, 9, 4});
    // insertNumbers() gives only groups 0 and 1, so group 7 marks this row alone. The condition
    // leaves it out, and it must keep its 40.
    db().exec(u"INSERT INTO Items (SNO, Name, Grp) VALUES (40, 'other', 7)"_s);
    Renumber(db(), u"Items"_s, u"SNO"_s, u"Grp <> ?"_s, {7});

    QSqlQuery rows = db().exec(u"SELECT SNO, Name FROM Items ORDER BY SNO"_s);
    QStringList seen;
    while (rows.next())
        seen << rows.value(0).toString() + u'=' + rows.value(1).toString();
    QCOMPARE(seen,
        (QStringList {u"1=item 2"_s, u"2=item 4"_s, u"3=item 5"_s, u"4=item 9"_s, u"40=other"_s}));
}

void tst_DataHelpers::fillListItemsCarryTheirKeys()
{
    db().exec(u"INSERT INTO Items (SNO, Name) VALUES (3, 'Lab'), (4, 'X-Ray'), (1005, 'Misc')"_s);
    QComboBox combo;
    // The first flag puts the key in front of the text, the second adds a blank first item. Of the
    // three rows, 1005 fails the condition, so the count of 3 is the blank plus two rows, and item
    // 2 is X-Ray with key 4.
    FillList(db(), u"SELECT SNO, Name FROM Items WHERE SNO < ? ORDER BY SNO"_s, {100}, &combo, true,
        true);
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.itemText(0), u"  "_s);
    QCOMPARE(combo.itemText(1), u"3      Lab"_s);
    QCOMPARE(combo.itemText(2), u"4      X-Ray"_s);
    QCOMPARE(combo.currentIndex(), 0);
    QCOMPARE(combo.itemData(2, ItemKeyRole).toInt(), 4);

    // The key comes from the item's data, never from the first characters of its text.
    QListWidget list;
    FillList(db(), u"SELECT SNO, Name FROM Items ORDER BY SNO"_s, {}, &list, true, false);
    QCOMPARE(list.count(), 3);
    QCOMPARE(list.item(2)->text(), u"1005      Misc"_s);
    QCOMPARE(list.item(2)->data(ItemKeyRole).toInt(), 1005);
    QCOMPARE(list.currentRow(), 0);

    // Filling replaces what the list held: had the old items stayed, item 0 would still read "3
    // Lab". Without the key flag the text is the first selected column alone.
    FillList(db(), u"SELECT Name, SNO FROM Items ORDER BY SNO"_s, {}, &list, false, false);
    QCOMPARE(list.item(0)->text(), u"Lab"_s);
}

// With no row the blank first item is left out too, even though its flag is set. The old item must
// go as well, so that no stale entry can be chosen.
void tst_DataHelpers::fillListOverNoRowLeavesNothingSelected()
{
    QComboBox combo;
    combo.addItem(u"old"_s);
    FillList(db(), u"SELECT SNO, Name FROM Items"_s, {}, &combo, true, true);
    QCOMPARE(combo.count(), 0);
    QCOMPARE(combo.currentIndex(), -1);
}

void tst_DataHelpers::fillListWideAndAppend()
{
    db().exec(u"INSERT INTO Items (SNO, Name, Note) VALUES (1, 'A', 'x'), (2, 'B', 'y')"_s);
    QComboBox combo;
    FillListWide(
        db(), u"SELECT SNO, Name, Note FROM Items ORDER BY SNO"_s, {}, &combo, true, false);
    QCOMPARE(combo.itemText(1), u"2      B      y"_s);

    // Appending keeps the two items already there and leaves the current index at 0; the new row
    // goes to the end, as item 2.
    AppendList(db(), u"SELECT SNO, Name FROM Items WHERE SNO = ?"_s, {1}, &combo, true, false);
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.itemText(2), u"1      A"_s);
    QCOMPARE(combo.currentIndex(), 0);
}

void tst_DataHelpers::appendListShowsAnErrorUnderError()
{
    // Must exist before the call, since AppendList() reports the failure as a message to the user
    // and does not throw it to its caller.
    MessageRecorder messages;
    QListWidget list;
    AppendList(db(), u"SELECT SNO FROM NoSuchTable"_s, {}, &list, false, false);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].title, u"Error"_s);
    QCOMPARE(messages.shown[0].icon, Messages::Icon::Critical);
}

void tst_DataHelpers::fillGrid()
{
    db().exec(u"INSERT INTO Items (SNO, Name, Amount) VALUES (1, 'A', NULL), (2, NULL, 12.5), "
              "(3, 'C', 150), (4, 'D', 0.125)"_s);
    QTableWidget grid;
    // The grid puts a running number in front of the query's columns, so four selected columns
    // make five. That first column is hidden, and column 1 is the first one the query selected.
    FillGrid(db(), u"SELECT SNO, Name, Amount, Grp AS grpNo FROM Items ORDER BY SNO"_s, {}, &grid);
    QCOMPARE(grid.columnCount(), 5);
    QCOMPARE(grid.rowCount(), 4);
    // The headings and texts are the same on both engines.
    QStringList headers;
    for (int c = 0; c < grid.columnCount(); ++c)
        headers << grid.horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (QStringList {u"S.NO"_s, u"SNO"_s, u"Name"_s, u"Amount"_s, u"grpNo"_s}));
    QStringList cells;
    for (int r = 0; r < grid.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < grid.columnCount(); ++c)
            row << grid.item(r, c)->text();
        cells << row.join(u'|');
    }
    // A null shows as 0 in text columns too. Row 2 reads: running number 2, SNO 2, null Name as 0,
    // Amount 12.5, null Grp as 0.
    QCOMPARE(cells,
        (QStringList {u"1|1|A|0|0"_s, u"2|2|0|12.5|0"_s, u"3|3|C|150|0"_s, u"4|4|D|0.125|0"_s}));
    QVERIFY(grid.isColumnHidden(0));
    QCOMPARE(grid.columnWidth(1), 40);
    QCOMPARE(grid.columnWidth(2), 100);

    // A second fill must drop the old rows and shrink the columns: two selected plus the running
    // number are 3, even when no row is found.
    FillGrid(db(), u"SELECT SNO, Name FROM Items WHERE SNO > ?"_s, {5}, &grid);
    QCOMPARE(grid.rowCount(), 0);
    QCOMPARE(grid.columnCount(), 3);
}

void tst_DataHelpers::randomTagsAreNewAndStartWithALetter()
{
    m_test->createTable(u"CREATE TABLE Postings (RNDT ${TEXT}, TmpRNDT ${TEXT})"_s);
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString tag = NewRandomTag(db(), 20, u"Items"_s, u"Postings"_s);
        QCOMPARE(tag.size(), 20);
        QVERIFY(tag.at(0).isUpper() && tag.at(0).isLetter());
        for (QChar c : tag)
            QVERIFY((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'));
        QVERIFY(!seen.contains(tag));
        seen.insert(tag);
        // Storing each tag gives the following calls real tags to avoid; seen checks independently
        // of the database that none came twice.
        db().exec(u"INSERT INTO Postings (RNDT) VALUES (?)"_s, {tag});
    }
    const QString temp = NewTempTag(db(), 15, u"Postings"_s);
    QCOMPARE(temp.size(), 15);
}

void tst_DataHelpers::textIsCaseInsensitiveAndRoundTrips_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("apostrophe") << u"D'Souza O'Brien"_s;
    QTest::newRow("urdu") << u"\u0645\u062D\u0645\u062F \u0639\u0644\u06CC"_s;
    QTest::newRow("arabic") << u"\u0639\u0628\u062F\u0627\u0644\u0644\u0647"_s;
    QTest::newRow("quotes and semicolon") << u"a\"; DROP TABLE Items; --"_s;
}

// The name goes in and comes back as a bound value, so quotes and SQL words in it stay plain text.
// Upper-casing changes only the Latin rows: "D'SOUZA O'BRIEN" must still find the stored name,
// while Urdu and Arabic letters have no case.
void tst_DataHelpers::textIsCaseInsensitiveAndRoundTrips()
{
    QFETCH(QString, name);
    db().exec(u"INSERT INTO Items (SNO, Name) VALUES (?, ?)"_s, {1, name});
    QCOMPARE(LookupValue(db(), u"Items"_s, u"Name"_s, u"SNO = ?"_s, {1}).get().toString(), name);
    QCOMPARE(CountRecords(db(), u"Items"_s, u"Name = ?"_s, {name}), 1);
    QCOMPARE(CountRecords(db(), u"Items"_s, u"Name = ?"_s, {name.toUpper()}), 1);
    // The table must have survived the name that contains DROP TABLE, and it must be found under a
    // lower-case spelling of its name.
    QVERIFY(db().tableExists(u"items"_s));
}

void tst_DataHelpers::likeMatchesTypedWildcardsLiterally()
{
    const QStringList names {
        u"Ahmed Khan"_s, u"AHMAD Ali"_s, u"50% off"_s, u"500 off"_s, u"a_b"_s, u"axb"_s};
    int sno = 0;
    for (const QString &name : names)
        db().exec(u"INSERT INTO Items (SNO, Name) VALUES (?, ?)"_s, {++sno, name});
    const Dialect &d = db().dialect();
    auto count = [&](const QString &pattern) {
        return CountRecords(db(), u"Items"_s, d.likePredicate(u"Name"_s), {pattern});
    };
    // "ahm" finds both Ahmed and AHMAD. Taken as wildcards, "50%" would also match "500 off", and
    // "_" would match all six names; as typed characters each finds exactly one.
    QCOMPARE(count(Dialect::prefixPattern(u"ahm"_s)), 2);
    QCOMPARE(count(Dialect::prefixPattern(u"50%"_s)), 1);
    QCOMPARE(count(Dialect::containsPattern(u"_"_s)), 1);
    QCOMPARE(count(Dialect::containsPattern(u"KHAN"_s)), 1);
}

void tst_DataHelpers::datePartsAndMonthKeys()
{
    m_test->createTable(u"CREATE TABLE Visits (Dat ${DATE})"_s);
    db().exec(u"INSERT INTO Visits (Dat) VALUES (?)"_s, {QDate(2026, 2, 9)});
    const Dialect &d = db().dialect();
    // The dialect functions return SQL expressions for a column, not values, so they are joined
    // into the statement's text. The month key is padded to two digits, "2026-02", which lets keys
    // sort as text in date order.
    QSqlQuery row = db().exec(u"SELECT "_s + d.yearOf(u"Dat"_s) + u", "_s + d.monthOf(u"Dat"_s) +
        u", "_s + d.dayOf(u"Dat"_s) + u", "_s + d.monthKey(u"Dat"_s) + u" FROM Visits"_s);
    QVERIFY(row.next());
    QCOMPARE(row.value(0).toInt(), 2026);
    QCOMPARE(row.value(1).toInt(), 2);
    QCOMPARE(row.value(2).toInt(), 9);
    QCOMPARE(row.value(3).toString(), u"2026-02"_s);
    QCOMPARE(CountRecords(db(), u"Visits"_s, u"Dat = ?"_s, {QDate(2026, 2, 9)}), 1);
}

void tst_DataHelpers::insertRowsKeepsWithinTheEnginesLimit()
{
    // More rows than one statement may bind: written in as few statements as the limit allows,
    // every value where it belongs.
    const QStringList columns {u"SNO"_s, u"Name"_s, u"Note"_s};
    // Each row binds one value per column, and the division rounds down because a row cannot be
    // split. If the limit were 1000, three columns would allow 333 rows per statement, and the 335
    // rows made below would need two.
    const int perStatement = db().dialect().maxBoundValues() / int(columns.size());
    QList<QVariantList> rows;
    for (int i = 1; i <= perStatement + 2; ++i)
        rows.append({i, u"row %1"_s.arg(i), i % 2 == 0 ? QVariant() : QVariant(u"odd"_s)});
    const quint64 before = db().executedCount();
    InsertRows(db(), u"Items"_s, columns, rows);
    // Measured before any other query, since the counting below would itself raise
    // executedCount().
    QCOMPARE(db().executedCount() - before, quint64(2));
    QCOMPARE(CountRecords(db(), u"Items"_s, {}), qint64(perStatement + 2));
    const int last = perStatement + 2;
    // The first arg() fills both %1 marks, the second fills %2: 3 gives "3|row 3|odd". Even rows
    // hold a null Note, which is expected back as empty text.
    const auto expected = [](int i) {
        return u"%1|row %1|%2"_s.arg(i).arg(i % 2 == 0 ? u""_s : u"odd"_s);
    };
    // Row 1 opens the first statement, and the last two rows are the whole of the second, so
    // values shifted at the boundary would show here.
    QCOMPARE(queryRows(db(),
                 u"SELECT SNO, Name, Note FROM Items WHERE SNO IN (?, ?, ?) "
                 "ORDER BY SNO"_s,
                 {1, last - 1, last}),
        (QStringList {expected(1), expected(last - 1), expected(last)}));

    // An empty list of rows must not send a statement at all.
    const quint64 none = db().executedCount();
    InsertRows(db(), u"Items"_s, columns, {});
    QCOMPARE(db().executedCount(), none);
}

// The list and grid tests create widgets, which need a QApplication and not just a core
// application.
QTEST_MAIN(tst_DataHelpers)
#include "tst_DataHelpers.moc"
