// "Stock Card", driven offscreen through its widgets.
#include "DataHelpers.h"
#include "MessageRecorder.h"
#include "Rights.h"
#include "Settings.h"
#include "TestDatabase.h"
#include "TestWorkstation.h"
#include "Widgets.h"
#include "frmStockCard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Drives the stock card screen through its widgets, found by object name, and checks three things:
// what the fields show, which messages come up and what the Stock table holds. Each test starts
// from its own workstation, shared connection and message recorder, with full rights on the
// medicine section and two companies. Rows needed by a test go in before the screen is built,
// because the screen reads its lists and serials while being constructed. A second connection
// plays another desk where a test needs a change behind the screen's back. Messages are recorded
// and answered from a list prepared before the click that raises them.
class tst_frmStockCard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void saveChecksInTheirOrder_data();
    void saveChecksInTheirOrder();
    void pricesAreProposedOnEnter();
    void enterMovesDownTheCard();
    void aNewItemIsSavedAndListed();
    void anotherItemsCodeIsAskedAbout();
    void theCardLoadsAnItemAndLocksItsPack();
    void badInputInTheListIsRefused();
    void aListRowChangedElsewhereIsRefusedAndTheListFilledAgain();
    void aTypedRowIsWrittenWhenTheGridIsLeftAnyWay();
    void theItemListMovesOnWithEnterAndLoadsOnDoubleClick();
    void minimumQuantitiesTakeDigitsOnly();
    void deleteFromTheListTakesTheHighlightedRow();
    void deleteAsksAndRefusesAnItemInUse();
    void alertDaysReportTheBatchesAboutToExpire();
    void listFiltersByNameAndCompany();

private:
    // The lookup goes by object name, so renaming a widget in the screen breaks the tests at run
    // time and not at compile time. T must match the widget's class.
    template<typename T> static T *get(QWidget *screen, const char *name)
    {
        return requireChild<T>(screen, name);
    }
    static void click(QWidget *screen, const char *name)
    {
        QTest::mouseClick(get<QPushButton>(screen, name), Qt::LeftButton);
    }
    static void chooseCompany(QWidget *screen, qint64 id)
    {
        auto *list = get<QComboBox>(screen, "cboCompany");
        // An id missing from the list makes findData return -1, which clears the selection.
        list->setCurrentIndex(list->findData(id));
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so it is emitted by hand to run what the screen does on a pick.
        emit list->activated(list->currentIndex());
    }
    static void fillCard(QWidget *screen, const QString &code, const QString &name)
    {
        chooseCompany(screen, 1);
        get<QLineEdit>(screen, "txtCode")->setText(code);
        get<QLineEdit>(screen, "txtName")->setText(name);
        get<QLineEdit>(screen, "txtRetail")->setText(u"120"_s);
        get<QLineEdit>(screen, "txtCDisc")->setText(u"10"_s);
        // Enter makes the screen work out the trade price: 120 less 10 % is 108. Setting the text
        // alone presses no key, so without this line the card would have no trade price to save.
        QTest::keyClick(get<QLineEdit>(screen, "txtCDisc"), Qt::Key_Return);
        get<QLineEdit>(screen, "txtCost")->setText(u"100"_s);
        get<QLineEdit>(screen, "txtPack")->setText(u"10"_s);
    }
    // Name|Packing|TP|Cost|CMP|CmpSNO|Pack of an item, prices as the grid shows them.
    QString queryRowsOf(const QString &code)
    {
        // Read from the table and not from the card, so a value counts once it has really been
        // stored.
        QSqlQuery row = db().exec(
            u"SELECT Name, Packing, TP, Cost, CMP, CmpSNO, Pack FROM Stock WHERE Code = ?"_s,
            {code});
        // A code without a row gives an empty string, which fails a comparison visibly instead of
        // reading from an invalid row.
        if (!row.next())
            return {};
        QStringList cells;
        // Columns 2 and 3 are TP and Cost. They go through the money conversion so that 108.000
        // reads as 108 and an empty price as 0, however the engine returns the number.
        for (int c = 0; c < 7; ++c)
            cells << (c == 2 || c == 3 ? moneyOrZero(row.value(c)).toShortString()
                                       : row.value(c).toString());
        return cells.join(u'|');
    }
    // Valid once init has opened the shared connection, the same one the screen works on.
    Database &db() { return SharedConnection(); }
    // Made anew by init for every test and every data row, so no test sees rows left by another.
    std::unique_ptr<TestWorkstation> m_workstation;
    std::unique_ptr<MessageRecorder> m_messages;
};

// Runs before each test and each data row. The connection has to be open before the company
// insert, which goes through db().
void tst_frmStockCard::init()
{
    m_workstation = std::make_unique<TestWorkstation>();
    m_workstation->openSharedConnection();
    m_messages = std::make_unique<MessageRecorder>();
    // Rights left from an earlier user are dropped first, then every flag of the section is
    // granted, so no test is stopped by a missing right.
    currentUser().rights = {};
    for (int f = 0; f < FlagCount; ++f)
        currentUser().rights.set(pharmacy::MedicineSection, Flag(f), true);
    // The ids matter: fillCard picks company 1, and other tests rely on 1 and 2 existing and on 9
    // and 12 being unknown.
    db().exec(u"INSERT INTO Company (ID, Name) VALUES (1, 'Abbott'), (2, 'Getz Pharma')"_s);
}

// The recorder goes before the workstation, the reverse of the order in which init made them. The
// current user is global, so it is emptied here to keep the rights out of the next test.
void tst_frmStockCard::cleanup()
{
    m_messages.reset();
    m_workstation.reset();
    currentUser() = {};
}

// The first column names the field to leave empty. The other three hold the title, the text and
// the object name of the focused widget expected for it.
void tst_frmStockCard::saveChecksInTheirOrder_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("focus");
    QTest::newRow("company") << u"company"_s << u"Company"_s << u"Enter company please"_s
                             << u"cboCompany"_s;
    QTest::newRow("code") << u"code"_s << u"Code"_s << u"Enter Item Code please"_s << u"txtCode"_s;
    QTest::newRow("name") << u"name"_s << u"Name"_s << u"Enter Item Name please"_s << u"txtName"_s;
    QTest::newRow("trade price") << u"tp"_s << u"TP"_s << u"Enter Trade Price please"_s
                                 << u"txtTP"_s;
    QTest::newRow("cost") << u"cost"_s << u"Cost"_s << u"Enter Cost Price please"_s << u"txtCost"_s;
}

void tst_frmStockCard::saveChecksInTheirOrder()
{
    QFETCH(QString, missing);
    frmStockCard screen;
    // The screen is shown because the test checks where the focus goes, and that needs a visible
    // window.
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    // The card is complete at first, trade price included, and then loses one field, so a single
    // check can be the one that stops the save.
    fillCard(&screen, u"11"_s, u"Panadol"_s);
    if (missing == u"company"_s)
        get<QComboBox>(&screen, "cboCompany")->setCurrentIndex(-1);
    else if (missing == u"code"_s)
        get<QLineEdit>(&screen, "txtCode")->clear();
    else if (missing == u"name"_s)
        get<QLineEdit>(&screen, "txtName")->clear();
    else if (missing == u"tp"_s)
        get<QLineEdit>(&screen, "txtTP")->clear();
    else
        get<QLineEdit>(&screen, "txtCost")->clear();
    click(&screen, "cmdSave");
    // One message means the save stopped at the missing field and did not go on to report success.
    QCOMPARE(m_messages->shown.size(), 1);
    // QTEST compares with the data column of the given name in the current row, which is why
    // title, text and focus are never fetched above.
    QTEST(m_messages->shown[0].title, "title");
    QTEST(m_messages->shown[0].text, "text");
    // Checked before the next line dereferences the pointer; a failed QVERIFY leaves the test
    // function.
    QVERIFY(screen.focusWidget());
    QTEST(screen.focusWidget()->objectName(), "focus");
    // A refused save must leave no row behind, not even a partly filled one.
    QCOMPARE(CountRecords(db(), u"Stock"_s, {}), 0);
}

void tst_frmStockCard::pricesAreProposedOnEnter()
{
    frmStockCard screen;
    auto *retail = get<QLineEdit>(&screen, "txtRetail");
    auto *companyDiscount = get<QLineEdit>(&screen, "txtCDisc");
    auto *tradePrice = get<QLineEdit>(&screen, "txtTP");
    auto *extraDiscount = get<QLineEdit>(&screen, "txtDisc");
    auto *cost = get<QLineEdit>(&screen, "txtCost");
    auto *packPrice = get<QLineEdit>(&screen, "txtPackPrice");
    retail->setText(u"120"_s);
    companyDiscount->setText(u"10"_s);
    QTest::keyClick(companyDiscount, Qt::Key_Return);
    // 120 less 10 % is 108, shown with three decimals. The pack sale price was empty and takes the
    // same value.
    QCOMPARE(tradePrice->text(), u"108.000"_s);
    QCOMPARE(packPrice->text(), u"108.000"_s);
    extraDiscount->setText(u"5"_s);
    QTest::keyClick(extraDiscount, Qt::Key_Return);
    // The extra discount comes off the trade price and not off the retail price: 108 less 5 % is
    // 102.6.
    QCOMPARE(cost->text(), u"102.600"_s);
    cost->setText(u"97.2"_s);
    QTest::keyClick(cost, Qt::Key_Return);
    // The same rule backwards: (108 - 97.2) / 108 is 10 %, so typing a cost replaces the 5 %
    // entered before.
    QCOMPARE(extraDiscount->text(), u"10.000"_s);
    // A pack sale price already typed stays.
    packPrice->setText(u"115"_s);
    QTest::keyClick(companyDiscount, Qt::Key_Return);
    QCOMPARE(packPrice->text(), u"115"_s);
    // A trade price of 0 leaves the extra discount as it is.
    retail->setText(u"0"_s);
    QTest::keyClick(companyDiscount, Qt::Key_Return);
    QCOMPARE(tradePrice->text(), u"0.000"_s);
    cost->setText(u"50"_s);
    QTest::keyClick(cost, Qt::Key_Return);
    // The percentage is a share of the trade price, so a trade price of 0 would mean dividing by
    // zero. The 10.000 worked out earlier stays instead.
    QCOMPARE(extraDiscount->text(), u"10.000"_s);
    // Rounded once from the exact value: 2.4689 less 50 % is 1.23445.
    retail->setText(u"2.4689"_s);
    companyDiscount->setText(u"50"_s);
    QTest::keyClick(companyDiscount, Qt::Key_Return);
    // Rounding in two steps, halves upwards, would give 1.2345 and then 1.235. The expected 1.234
    // shows that a single rounding took place.
    QCOMPARE(tradePrice->text(), u"1.234"_s);
    // An empty retail price is 0.
    retail->clear();
    // A price other than 0 is put in first, so the 0.000 below can only come from the Enter that
    // follows.
    tradePrice->setText(u"9"_s);
    QTest::keyClick(companyDiscount, Qt::Key_Return);
    QCOMPARE(tradePrice->text(), u"0.000"_s);
    QVERIFY(m_messages->shown.isEmpty());
}

void tst_frmStockCard::enterMovesDownTheCard()
{
    frmStockCard screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    // Returns an empty string when nothing has the focus, so a comparison fails with a readable
    // text instead of following a null pointer.
    const auto focused = [&] {
        return screen.focusWidget() ? screen.focusWidget()->objectName() : QString();
    };
    // Keys are sent to a named widget and not to the one in focus, so each pair of lines checks
    // one step of the path without relying on the step before.
    QTest::keyClick(get<QComboBox>(&screen, "cboCompany"), Qt::Key_Return);
    QCOMPARE(focused(), u"txtCode"_s);
    get<QLineEdit>(&screen, "txtRetail")->setText(u"120"_s);
    auto *companyDiscount = get<QLineEdit>(&screen, "txtCDisc");
    companyDiscount->setText(u"10"_s);
    QTest::keyClick(companyDiscount, Qt::Key_Return);
    QCOMPARE(focused(), u"txtTP"_s);
    QTest::keyClick(get<QLineEdit>(&screen, "txtTP"), Qt::Key_Return);
    QCOMPARE(focused(), u"txtDisc"_s);
    // This jumps ahead to the pack sale price; the fields between it and the extra discount are
    // not walked through here.
    QTest::keyClick(get<QLineEdit>(&screen, "txtPackPrice"), Qt::Key_Return);
    QCOMPARE(focused(), u"txtPack"_s);
}

void tst_frmStockCard::aNewItemIsSavedAndListed()
{
    db().exec(u"INSERT INTO Stock (Code, Name, CMP, CmpSNO) VALUES ('1041', 'Old', 1, 1)"_s);
    frmStockCard screen;
    // One item is stored, so the new one is offered serial 2.
    QCOMPARE(get<QLineEdit>(&screen, "txtSNo")->text(), u"2"_s);
    QCOMPARE(get<QLabel>(&screen, "lblLastCode")->text(), u"1041"_s);
    // The numeric code switch has not been set yet, so the code after the last one is proposed:
    // 1041 gives 1042.
    QCOMPARE(get<QLineEdit>(&screen, "txtCode")->text(), u"1042"_s);
    QCOMPARE(get<QLabel>(&screen, "lblFilteredCount")->text(), u"Filtered Items : 1"_s);
    fillCard(&screen, u"1042"_s, u"Panadol"_s);
    // The serial within the company follows from the company chosen: company 1 already has an item
    // with serial 1, so this one gets 2.
    QCOMPARE(get<QLabel>(&screen, "lblCmpSNO")->text(), u"2"_s);
    click(&screen, "cmdSave");
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Saved"_s);
    QCOMPARE(m_messages->shown[0].text, u"Record Saved"_s);
    QCOMPARE(get<QLabel>(&screen, "lblFilteredCount")->text(), u"Filtered Items : 2"_s);
    // Packing was never typed, so 1x1 is what the save stores for it. The pack of 10 comes from
    // fillCard, 108 from the Enter in the discount field, and the last 2 but one field is the
    // serial within the company.
    QCOMPARE(queryRowsOf(u"1042"_s), u"Panadol|1x1|108|100|1|2|10"_s);

    // The switch on: Clear leaves the code empty.
    get<QCheckBox>(&screen, "chkNumericCode")->setChecked(true);
    // Ticking the box stores the setting at once, without a save of the card.
    QCOMPARE(SettingValue(db(), 9, u"Valu2"_s).valueOr(0).toInt(), 1);
    click(&screen, "cmdClear");
    // Clear reads the serials again, so the item just saved counts: the next serial is 3 and the
    // last code 1042.
    QCOMPARE(get<QLineEdit>(&screen, "txtSNo")->text(), u"3"_s);
    QCOMPARE(get<QLabel>(&screen, "lblLastCode")->text(), u"1042"_s);
    QVERIFY(get<QLineEdit>(&screen, "txtCode")->text().isEmpty());
}

void tst_frmStockCard::anotherItemsCodeIsAskedAbout()
{
    frmStockCard screen;
    // With no items stored the first code proposed is 1.
    QCOMPARE(get<QLineEdit>(&screen, "txtCode")->text(), u"1"_s);
    // Another desk saves an item under the same proposed code meanwhile.
    m_workstation->connect()->exec(
        u"INSERT INTO Stock (Code, Name, CMP, CmpSNO) VALUES ('1', 'Flagyl', 2, 1)"_s);
    fillCard(&screen, u"1"_s, u"Risek"_s);
    // The answer must be in place before the click, because the question is asked and answered
    // inside the save.
    m_messages->answers = {Messages::Answer::No};
    click(&screen, "cmdSave");
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Overwrite?"_s);
    QCOMPARE(m_messages->shown[0].text,
        u"Item code 1 is already used by \"Flagyl\". Do you want to overwrite that item with "
        "this card?"_s);
    // After No the other desk's row is untouched. It was stored without prices, which read as 0
    // here.
    QCOMPARE(queryRowsOf(u"1"_s), u"Flagyl|1x1|0|0|2|1|1"_s);

    // Emptied so that the indexes below count from this save.
    m_messages->shown.clear();
    m_messages->answers = {Messages::Answer::Yes};
    click(&screen, "cmdSave");
    // The question comes first and the confirmation second, so the confirmation is at index 1.
    QCOMPARE(m_messages->shown.size(), 2);
    QCOMPARE(m_messages->shown[1].text, u"Record Saved"_s);
    // The row now carries the whole card, company included: 2 has become 1, and the serial 1 is
    // the first within company 1.
    QCOMPARE(queryRowsOf(u"1"_s), u"Risek|1x1|108|100|1|1|10"_s);
    // Loaded from it now: saving again asks nothing.
    m_messages->shown.clear();
    click(&screen, "cmdSave");
    // After the overwrite the card counts as that item, so its own code no longer looks like a
    // clash.
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].text, u"Record Saved"_s);
}

void tst_frmStockCard::theCardLoadsAnItemAndLocksItsPack()
{
    // S1 gets a sale below and G1 gets none, which is the difference that decides whether the pack
    // may be edited.
    db().exec(u"INSERT INTO Stock (Code, Name, CMP, CmpSNO, Pack, Retail, TP, Cost) VALUES "
              "('S1', 'Syrup', 1, 4, 10, 120, 108, 100), ('G1', 'Gauze', 0, 1, 1, 5, 5, 4)"_s);
    // The sale is of 3 loose units and 0 packs. Even that locks the pack, since the units sold
    // were counted against a pack of 10.
    db().exec(u"INSERT INTO InvM (InvNo, RNDT, Dat) VALUES (1, 'T1', '2026-12-01')"_s);
    db().exec(u"INSERT INTO Invoice (SNO, InvNo, Code, Batch, Qty, Units) "
              "VALUES (1, 1, 'S1', 'B', 0, 3)"_s);
    frmStockCard screen;
    auto *code = get<QLineEdit>(&screen, "txtCode");
    code->setText(u"s1"_s);
    QTest::keyClick(code, Qt::Key_Return);
    // The code is found whatever its case, and the field then takes the spelling that is stored.
    QCOMPARE(code->text(), u"S1"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtName")->text(), u"Syrup"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtTP")->text(), u"108.000"_s);
    QCOMPARE(get<QLabel>(&screen, "lblCmpSNO")->text(), u"4"_s);
    QCOMPARE(get<QComboBox>(&screen, "cboCompany")->currentData().toLongLong(), 1);
    QVERIFY(get<QLineEdit>(&screen, "txtPack")->isReadOnly());
    // A general item shows as such; its pack is free.
    code->setText(u"G1"_s);
    QTest::keyClick(code, Qt::Key_Return);
    QCOMPARE(get<QComboBox>(&screen, "cboCompany")->currentText(), u"0    General Items"_s);
    // This also shows that the lock is lifted when another item is loaded and does not stick from
    // S1.
    QVERIFY(!get<QLineEdit>(&screen, "txtPack")->isReadOnly());
    // A code not found starts a new item: the serials of a new item, the fields as they were.
    code->setText(u"NEW1"_s);
    QTest::keyClick(code, Qt::Key_Return);
    QCOMPARE(get<QLineEdit>(&screen, "txtSNo")->text(), u"3"_s);
    QCOMPARE(get<QLabel>(&screen, "lblLastCode")->text(), u"G1"_s);
    // The card still stands on general items from G1, whose serial there is 1, so the next one is
    // 2.
    QCOMPARE(get<QLabel>(&screen, "lblCmpSNO")->text(), u"2"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtName")->text(), u"Gauze"_s);
    // An item of a company that has no row any more shows as a general item, keeping its
    // company.
    db().exec(u"INSERT INTO Stock (Code, Name, CMP, CmpSNO) VALUES ('X1', 'Old Stock', 12, 1)"_s);
    code->setText(u"X1"_s);
    QTest::keyClick(code, Qt::Key_Return);
    QCOMPARE(get<QComboBox>(&screen, "cboCompany")->currentText(), u"0    General Items"_s);
    // The text says general items while the data keeps 12, so code reading the data still gets the
    // item's own company and not 0.
    QCOMPARE(get<QComboBox>(&screen, "cboCompany")->currentData().toLongLong(), 12);
}

void tst_frmStockCard::badInputInTheListIsRefused()
{
    db().exec(u"INSERT INTO Stock (Code, Name, CMP, Retail, Pack) VALUES "
              "('1', 'Alpha', 1, 120, 10), ('2', 'Beta', 1, 80, 10)"_s);
    frmStockCard screen;
    auto *grid = get<QTableWidget>(&screen, "grdItems");
    QCOMPARE(grid->rowCount(), 2);
    grid->setCurrentCell(0, 3);
    // Changing the text does not write anything yet; the row is checked and stored when the
    // current cell moves to another row.
    grid->item(0, 3)->setText(u"12x"_s); // Retail
    grid->setCurrentCell(1, 3);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Retail"_s);
    QCOMPARE(m_messages->shown[0].text, u"Retail \"12x\" is not a number. Nothing was saved."_s);
    // The refused text is replaced by the stored value, so the grid does not go on showing
    // something that was never saved.
    QCOMPARE(grid->item(0, 3)->text(), u"120"_s);

    // Row 1 is current since the move above, so this edit belongs to the row that is left next.
    grid->item(1, 9)->setText(u"9"_s); // an unknown company
    grid->setCurrentCell(0, 3);
    QCOMPARE(m_messages->shown.size(), 2);
    QCOMPARE(m_messages->shown[1].text, u"There is no company 9. Nothing was saved."_s);
    QCOMPARE(grid->item(1, 9)->text(), u"1"_s);

    // A good edit is stored; a Qty typed becomes the quantity in stock.
    grid->setCurrentCell(1, 2);
    // Two cells of one row are changed before it is left, and both arrive with the same write.
    grid->item(1, 2)->setText(u"Beta Plus"_s);
    grid->item(1, 12)->setText(u"6"_s);
    grid->setCurrentCell(0, 3);
    // Still 2, so the good edit raised no message.
    QCOMPARE(m_messages->shown.size(), 2);
    // The item has no purchases or sales, so the whole count of 6 also becomes its opening
    // quantity.
    QCOMPARE(queryRows(db(), u"SELECT Name, Qty, OpQty FROM Stock WHERE Code = '2'"_s),
        QStringList {u"Beta Plus|6|6"_s});
}

void tst_frmStockCard::aListRowChangedElsewhereIsRefusedAndTheListFilledAgain()
{
    // Alpha starts with 10 packs and no opening quantity, so any write of the count would show in
    // both columns.
    db().exec(u"INSERT INTO Stock (Code, Name, CMP, Retail, Pack, Qty) VALUES "
              "('1', 'Alpha', 1, 120, 10, 10), ('2', 'Beta', 1, 80, 10, 5)"_s);
    frmStockCard screen;
    auto *grid = get<QTableWidget>(&screen, "grdItems");
    // Another desk sells a pack of Alpha after the list was filled.
    m_workstation->connect()->exec(u"UPDATE Stock SET Qty = 9 WHERE Code = '1'"_s);
    grid->setCurrentCell(0, 12);
    grid->item(0, 12)->setText(u"8"_s); // Qty counted on the shelf, against the 10 shown
    // Leaving the row starts the write. The list was filled with 10 but the table now holds 9, so
    // storing 8 would silently undo the other desk's sale.
    grid->setCurrentCell(1, 12);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Item List"_s);
    QCOMPARE(m_messages->shown[0].text,
        u"Qty of Alpha was changed on another workstation after the list was filled. Nothing "
        "was saved; the list shows the stored values again."_s);
    // Pending events run first, so a refill that was queued during the change of row has reached
    // the grid before it is read.
    QCoreApplication::processEvents();
    QCOMPARE(grid->item(0, 12)->text(), u"9"_s);
    // Quantity and opening quantity are both as the other desk left them, so the refusal covers
    // the whole row.
    QCOMPARE(queryRows(db(), u"SELECT Qty, OpQty FROM Stock WHERE Code = '1'"_s),
        QStringList {u"9|0"_s});
    // Typed again over what is now shown, the count is kept.
    grid->setCurrentCell(0, 12);
    grid->item(0, 12)->setText(u"8"_s);
    grid->setCurrentCell(1, 12);
    // The grid now shows the stored 9, so the second attempt matches the table and raises no
    // further message.
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(queryRows(db(), u"SELECT Qty, OpQty FROM Stock WHERE Code = '1'"_s),
        QStringList {u"8|8"_s}); // no movements: all of it opening stock
}

void tst_frmStockCard::aTypedRowIsWrittenWhenTheGridIsLeftAnyWay()
{
    db().exec(u"INSERT INTO Stock (Code, Name, CMP, Retail, Pack) VALUES "
              "('1', 'Alpha', 1, 120, 10), ('2', 'Beta', 1, 80, 10)"_s);
    // Asks the database each time, because the grid would show the typed text whether or not it
    // had been written.
    const auto retail = [this] {
        return moneyOrZero(db().scalar(u"SELECT Retail FROM Stock WHERE Code = '1'"_s).value())
            .toShortString();
    };
    frmStockCard screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    // Connected before the exit button is clicked, since a spy records nothing emitted earlier.
    QSignalSpy closing(&screen, &frmStockCard::closeRequested);
    auto *grid = get<QTableWidget>(&screen, "grdItems");
    auto *tabs = get<QTabWidget>(&screen, "tabStock");
    // Each time the cell is typed into and the row stays current (Enter closes the cell).
    const auto typeRetail = [&](const QString &text) {
        tabs->setCurrentIndex(1);
        grid->setCurrentCell(0, 3);
        grid->item(0, 3)->setText(text);
    };
    typeRetail(u"130"_s);
    // Both names contain an a, so the refilled list still has Alpha in row 0. Refilling without
    // writing first would lose the 130.
    get<QLineEdit>(&screen, "txtListSearch")->setText(u"a"_s); // the list is filled again
    QCOMPARE(retail(), u"130"_s);
    QCOMPARE(grid->item(0, 3)->text(), u"130"_s);
    typeRetail(u"131"_s);
    tabs->setCurrentIndex(3);
    QCOMPARE(retail(), u"131"_s);
    typeRetail(u"132"_s);
    // The button asks for closing through a signal and the screen stays usable, so the test can go
    // on with it below.
    click(&screen, "cmdExit");
    QCOMPARE(retail(), u"132"_s);
    QCOMPARE(closing.size(), 1);
    // A minimum quantity typed into the last row, then the screen closed.
    tabs->setCurrentIndex(2);
    auto *minimum = get<QTableWidget>(&screen, "grdMinimum");
    QCOMPARE(minimum->rowCount(), 2);
    // There is no row below the last one to move to, so closing the screen has to write the edit
    // by itself.
    minimum->setCurrentCell(1, 3);
    minimum->item(1, 3)->setText(u"4"_s);
    screen.close();
    // Alpha keeps 0, so the 4 went to the row it was typed into and to no other.
    QCOMPARE(queryRows(db(), u"SELECT Code, MinQty FROM Stock ORDER BY Code"_s),
        (QStringList {u"1|0"_s, u"2|4"_s}));
    QVERIFY(m_messages->shown.isEmpty());
}

void tst_frmStockCard::theItemListMovesOnWithEnterAndLoadsOnDoubleClick()
{
    db().exec(u"INSERT INTO Stock (Code, Name, CMP, Retail, Cost, Pack) VALUES "
              "('1', 'Alpha', 1, 120, 100, 10), ('2', 'Beta', 1, 80, 70, 10)"_s);
    frmStockCard screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    auto *tabs = get<QTabWidget>(&screen, "tabStock");
    tabs->setCurrentIndex(1);
    auto *grid = get<QTableWidget>(&screen, "grdItems");
    grid->setCurrentCell(0, 2);
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(grid->currentColumn(), 3);
    // Enter in a cell being typed into keeps the text and moves on.
    grid->editItem(grid->item(0, 3));
    // While a cell is being edited indexWidget returns its editor; without an open editor it is
    // null, which the next line checks.
    auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(grid->model()->index(0, 3)));
    QVERIFY(editor);
    editor->setText(u"130"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(grid->item(0, 3)->text(), u"130"_s);
    QCOMPARE(grid->currentRow(), 0);
    QCOMPARE(grid->currentColumn(), 4);
    // A double click on any cell, one that takes typing too, loads the item into the card;
    // the row typed into is written on the way.
    emit grid->cellDoubleClicked(1, 2);
    // Emitting the signal does not move the current cell, so row 0 was still current with its 130
    // unwritten, and the handler had to write it before loading Beta.
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(get<QLineEdit>(&screen, "txtName")->text(), u"Beta"_s);
    QCOMPARE(moneyOrZero(db().scalar(u"SELECT Retail FROM Stock WHERE Code = '1'"_s).value())
                 .toShortString(),
        u"130"_s);
    QVERIFY(m_messages->shown.isEmpty());
}

void tst_frmStockCard::minimumQuantitiesTakeDigitsOnly()
{
    db().exec(u"INSERT INTO Stock (Code, Name, CMP) VALUES ('1', 'Alpha', 1)"_s);
    frmStockCard screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    get<QTabWidget>(&screen, "tabStock")->setCurrentIndex(2);
    auto *minimum = get<QTableWidget>(&screen, "grdMinimum");
    QCOMPARE(minimum->rowCount(), 1);
    minimum->editItem(minimum->item(0, 3));
    auto *editor = qobject_cast<QLineEdit *>(minimum->indexWidget(minimum->model()->index(0, 3)));
    QVERIFY(editor);
    editor->clear();
    // Sent as key presses because setText would bypass a validator. The a, the minus sign and the
    // point are dropped one by one, which leaves 125.
    QTest::keyClicks(editor, u"1a-2.5"_s);
    QCOMPARE(editor->text(), u"125"_s);
}

void tst_frmStockCard::deleteFromTheListTakesTheHighlightedRow()
{
    db().exec(u"INSERT INTO Stock (Code, Name, CMP) VALUES ('1', 'Alpha', 1), ('2', 'Beta', 1)"_s);
    frmStockCard screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    get<QTabWidget>(&screen, "tabStock")->setCurrentIndex(1);
    // The delete button serves the list as well as the card, so it must be visible on the list's
    // tab.
    QVERIFY(get<QPushButton>(&screen, "cmdDelete")->isVisible());
    // No item was loaded into the card, so the row to delete can only come from the grid; row 1 is
    // Beta.
    get<QTableWidget>(&screen, "grdItems")->setCurrentCell(1, 1);
    m_messages->answers = {Messages::Answer::Yes};
    click(&screen, "cmdDelete");
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].text, u"Are you sure to delete the selected Item?"_s);
    QCOMPARE(queryRows(db(), u"SELECT Code FROM Stock"_s), QStringList {u"1"_s});
    // The list is filled again after the delete, without the removed row.
    QCOMPARE(get<QLabel>(&screen, "lblFilteredCount")->text(), u"Filtered Items : 1"_s);
}

void tst_frmStockCard::deleteAsksAndRefusesAnItemInUse()
{
    db().exec(u"INSERT INTO Stock (Code, Name, CMP) VALUES ('1', 'Alpha', 1), ('2', 'Beta', 1)"_s);
    db().exec(u"INSERT INTO PurchM (Crd, RNDT, Dat) VALUES (1, 'T1', '2026-12-01')"_s);
    // One purchase line is enough to tie item 2 to the records; item 1 has none.
    db().exec(u"INSERT INTO Purchase (SNO, Crd, Code, Batch, Qty, Bon) "
              "VALUES (1, 1, '2', 'B', 1, 0)"_s);
    frmStockCard screen;
    auto *code = get<QLineEdit>(&screen, "txtCode");
    code->setText(u"2"_s);
    QTest::keyClick(code, Qt::Key_Return);
    click(&screen, "cmdDelete");
    // The refusal comes without a question first, so no answer is prepared for it.
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Can not Delete"_s);
    QCOMPARE(m_messages->shown[0].text,
        u"Unable to delete the Item. Some records are associated with the Code"_s);

    code->setText(u"1"_s);
    QTest::keyClick(code, Qt::Key_Return);
    m_messages->answers = {Messages::Answer::No};
    click(&screen, "cmdDelete");
    // The recorder is not emptied in this test, so index 0 is still the refusal and the question
    // is at index 1.
    QCOMPARE(m_messages->shown[1].title, u"Delete?"_s);
    QCOMPARE(m_messages->shown[1].text, u"Are you sure to delete the selected Item?"_s);
    QCOMPARE(CountRecords(db(), u"Stock"_s, {}), 2);
    m_messages->answers = {Messages::Answer::Yes};
    click(&screen, "cmdDelete");
    QCOMPARE(CountRecords(db(), u"Stock"_s, {}), 1);
    QCOMPARE(get<QLabel>(&screen, "lblFilteredCount")->text(), u"Filtered Items : 1"_s);
}

void tst_frmStockCard::alertDaysReportTheBatchesAboutToExpire()
{
    db().exec(u"INSERT INTO Stock (Code, Name, CMP) VALUES ('1', 'Alpha', 0)"_s);
    // Batch A has 2 packs and 40 days left. Batch B expires sooner, in 10 days, but has nothing in
    // stock.
    db().exec(u"INSERT INTO BatchExpiry (SNO, Code, Batch, ExpDate, Qty, Units) VALUES "
              "(1, '1', 'A', ?, 2, 0), (2, '1', 'B', ?, 0, 0)"_s,
        {QDate::currentDate().addDays(40), QDate::currentDate().addDays(10)});
    frmStockCard screen;
    auto *days = get<QSpinBox>(&screen, "spnAlertDays");
    QCOMPARE(days->value(), OptionValue(db(), 1, u"Valu3"_s).valueOr(0).toInt());
    auto *expiryCompany = get<QComboBox>(&screen, "cboExpiryCompany");
    QCOMPARE(expiryCompany->currentText(), u"All      -1"_s);
    QCOMPARE(expiryCompany->currentData().toLongLong(), -1);
    QCOMPARE(expiryCompany->itemText(0), u"Abbott      1"_s);
    QCOMPARE(get<QDateEdit>(&screen, "dtpExpiryUpto")->date(), QDate::currentDate().addMonths(12));

    QSignalSpy counts(&screen, &frmStockCard::expiryCountChanged);
    days->setValue(45);
    QCOMPARE(OptionValue(db(), 1, u"Valu3"_s).valueOr(0).toInt(), 45); // the arrows store it
    // Changing the value stores the option but does not count yet; the count waits until editing
    // is finished.
    QCOMPARE(counts.size(), 0);
    // setValue does not emit editingFinished, which Qt sends on Enter or loss of focus, so the
    // test emits it.
    emit days->editingFinished();
    QCOMPARE(counts.size(), 1);
    // Both dates fall within 45 days, but B is empty, which leaves 1. takeFirst also empties the
    // spy, so the next check reads the next signal.
    QCOMPARE(counts.takeFirst().at(0).toLongLong(), 1); // the empty batch is left out
    days->setValue(5);
    emit days->editingFinished();
    // With 5 days neither batch is close enough. The signal still comes with 0, so a listener can
    // clear an earlier count.
    QCOMPARE(counts.takeFirst().at(0).toLongLong(), 0);
}

void tst_frmStockCard::listFiltersByNameAndCompany()
{
    db().exec(u"INSERT INTO Stock (Code, Name, CMP) VALUES ('1', 'Zinc 100%', 1), "
              "('2', 'Zinc 1000', 1), ('3', 'Zincovit', 2)"_s);
    frmStockCard screen;
    auto *search = get<QLineEdit>(&screen, "txtListSearch");
    auto *company = get<QComboBox>(&screen, "cboListCompany");
    auto *count = get<QLabel>(&screen, "lblFilteredCount");
    QCOMPARE(count->text(), u"Filtered Items : 3"_s);
    search->setText(u"0%"_s);
    // The percent sign is taken literally. As a wildcard it would also let in Zinc 1000, whose
    // name contains a 0.
    QCOMPARE(count->text(), u"Filtered Items : 1"_s);
    search->setText(u"zinc"_s);
    company->setCurrentIndex(company->findData(2));
    // All three names contain zinc whatever the case, so the company narrows the list to Zincovit
    // and both filters apply together.
    QCOMPARE(count->text(), u"Filtered Items : 1"_s);
    company->setCurrentIndex(0); // the blank entry: every company
    QCOMPARE(count->text(), u"Filtered Items : 3"_s);
    // A double click on a code loads the item into the card.
    auto *grid = get<QTableWidget>(&screen, "grdItems");
    // The list shows all three items again, in name order, so row 2 is Zincovit.
    emit grid->cellDoubleClicked(2, 1);
    QCOMPARE(get<QTabWidget>(&screen, "tabStock")->currentIndex(), 0);
    QCOMPARE(get<QLineEdit>(&screen, "txtName")->text(), u"Zincovit"_s);
}

// Creates a QApplication, which widgets need. The include after it brings in the meta-object code
// of a class declared in a .cpp file.
QTEST_MAIN(tst_frmStockCard)
#include "tst_frmStockCard.moc"
