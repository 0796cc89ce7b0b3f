// "Additin Section", driven offscreen through its widgets.
#include "DataHelpers.h"
#include "MessageRecorder.h"
#include "PharmacyMasters.h"
#include "Rights.h"
#include "TestDatabase.h"
#include "TestWorkstation.h"
#include "Widgets.h"
#include "frmAdd.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

namespace {

using Answer = Messages::Answer;
using Icon = Messages::Icon;

// Reads top to bottom, so a comparison checks the order of the rows as well as their text. Each
// cell in the column must have an item, since the pointer is used without a check. An empty grid
// gives an empty list.
QStringList column(const QTableWidget *grid, int c)
{
    QStringList cells;
    for (int r = 0; r < grid->rowCount(); ++r)
        cells << grid->item(r, c)->text();
    return cells;
}

// Searches the name column for an exact, case-sensitive match; the first match wins. It returns -1
// when the name is missing, and the callers hand that straight to doubleClick, so a name must be
// in the list before it is looked up.
int rowOf(const QTableWidget *grid, const QString &name)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 1)->text() == name)
            return r;
    return -1;
}

} // namespace

// Each test stores its rows through PharmacyMasters or plain SQL, opens the screen, works it
// through named widgets, and then compares three things: the fields, the recorded messages and the
// database. Rows and rights are put in place before open(), because the screen's proposed numbers,
// lists and enabled buttons are checked straight after it.
class tst_frmAdd : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each of the test slots below, so every test
    // begins with a fresh workstation, an empty message record and no screen.
    void init();
    void cleanup();
    void aNewCompanyTakesItsNumberAtSave();
    void aLoadedCompanyIsReplacedOnlyOnYes();
    void suppliersAreCheckedSavedAndReplaced();
    void deletesAskAfterTheirChecks();
    void theCopyAsksForItsCode();
    void theListFollowsTheSearchAndTheOrder();
    void commandsFollowTheRights();

private:
    // QPushButton::click() does nothing on a disabled button, so a test that lacks the needed
    // right would see no message and no change rather than an error.
    void click(const char *name) { requireChild<QPushButton>(m_screen.get(), name)->click(); }
    QLineEdit *edit(const char *name) { return requireChild<QLineEdit>(m_screen.get(), name); }
    QTableWidget *grid(const char *name)
    {
        return requireChild<QTableWidget>(m_screen.get(), name);
    }
    void showSupplierTab()
    {
        requireChild<QTabWidget>(m_screen.get(), "tabAdd")->setCurrentIndex(1);
    }
    // Makes the row current first, as a real double click would, then emits the grid's signal
    // directly. No mouse position is needed, so the row need not be scrolled into view.
    void doubleClick(QTableWidget *list, int row)
    {
        list->setCurrentCell(row, 1);
        emit list->cellDoubleClicked(row, 1);
    }
    // Called after the test has stored its rows and set its rights. The screen stays in m_screen
    // until cleanup().
    void open()
    {
        m_screen = std::make_unique<frmAdd>();
        m_screen->show();
    }
    Database &db() { return SharedConnection(); }
    // Built afresh on each call with the rights as they stand at that moment. A test that cuts the
    // rights must therefore store its rows before doing so.
    PharmacyMasters masters() { return PharmacyMasters(db(), currentUser().rights); }
    // Declared first so that it is destroyed last: members go in reverse order, which puts the
    // screen before the recorder and the workstation.
    std::unique_ptr<TestWorkstation> m_workstation;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<frmAdd> m_screen;
};

void tst_frmAdd::init()
{
    m_workstation = std::make_unique<TestWorkstation>();
    m_workstation->openSharedConnection();
    m_messages = std::make_unique<MessageRecorder>();
    // The current user is shared by all tests, so the rights are wiped before the five flags are
    // set. Otherwise the reduced rights of commandsFollowTheRights could reach a later test.
    currentUser().rights = {};
    for (Flag flag : {Flag::Rvw, Flag::RSav, Flag::REDT, Flag::Rdlt, Flag::RRPt})
        currentUser().rights.set(MedicineSection, flag, true);
}

// Takes things down in the reverse of the order in which they were made. Qt Test also runs this
// after a failed comparison, so a test that stops halfway leaves no screen behind.
void tst_frmAdd::cleanup()
{
    m_screen.reset();
    m_messages.reset();
    m_workstation.reset();
}

void tst_frmAdd::aNewCompanyTakesItsNumberAtSave()
{
    // Acme Pharma takes number 1, so the screen proposes 2 for the next company, while the empty
    // Supplier table gives a proposal of 1.
    masters().saveCompany({{}, u"Acme Pharma"_s, u"ACM"_s, u"Karachi"_s, u"021"_s});
    open();
    QCOMPARE(m_screen->windowTitle(), u"Additin Section"_s);
    QCOMPARE(edit("txtCompanyCode")->text(), u"2"_s);
    QCOMPARE(edit("txtSupplierCode")->text(), u"1"_s);
    QVERIFY(edit("txtCompanyCode")->isReadOnly());

    // Another workstation adds a company after this screen proposed number 2.
    std::unique_ptr<Database> other = m_workstation->connect();
    // Saved through a second connection, Bolan Labs really takes number 2. The open screen still
    // shows 2 and must find out at its own save.
    PharmacyMasters(*other, currentUser().rights)
        .saveCompany({{}, u"Bolan Labs"_s, {}, u"Quetta"_s, u"081"_s});

    edit("txtCompanyName")->setText(u"Citi Pharma"_s);
    edit("txtShortName")->setText(u"CIT"_s);
    click("cmdSave");
    // No question: the new company is not the other desk's row, and takes number 3.
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Saved"_s);
    QCOMPARE(m_messages->shown[0].text, u"Record Saved "_s);
    QCOMPARE(edit("txtCompanyCode")->text(), u"3"_s);
    // Address and contact were not typed for Citi Pharma; its row holds a single space and "00"
    // for them. Bolan Labs must come through unchanged, which shows that the save did not
    // overwrite row 2.
    QCOMPARE(queryRows(db(), u"SELECT ID, Name, Address, Contact FROM Company ORDER BY ID"_s),
        (QStringList {u"1|Acme Pharma|Karachi|021"_s, u"2|Bolan Labs|Quetta|081"_s,
            u"3|Citi Pharma| |00"_s}));
    QCOMPARE(grid("grdCompany")->rowCount(), 3);

    // An empty name is refused before anything is written.
    click("cmdClear");
    // Three companies are stored, so clearing proposes 3 + 1 = 4. The count below stays at 3 after
    // the refused save.
    QCOMPARE(edit("txtCompanyCode")->text(), u"4"_s);
    click("cmdSave");
    QCOMPARE(m_messages->shown.last().title, u"Name"_s);
    QCOMPARE(m_messages->shown.last().text, u"Company name is invalid"_s);
    QCOMPARE(CountRecords(db(), u"Company"_s, {}), qint64(3));
}

void tst_frmAdd::aLoadedCompanyIsReplacedOnlyOnYes()
{
    masters().saveCompany({{}, u"Acme Pharma"_s, u"ACM"_s, u"Karachi"_s, u"021"_s});
    masters().saveCompany({{}, u"Bolan Labs"_s, u"BL"_s, u"Quetta"_s, u"081"_s});
    open();
    QTableWidget *list = grid("grdCompany");
    // The row is looked up by name, so the test does not depend on how the list is sorted. Bolan
    // Labs was saved second and carries number 2.
    doubleClick(list, rowOf(list, u"Bolan Labs"_s));
    QCOMPARE(edit("txtCompanyCode")->text(), u"2"_s);
    QCOMPARE(edit("txtCompanyName")->text(), u"Bolan Labs"_s);
    QCOMPARE(edit("txtShortName")->text(), u"BL"_s);
    QCOMPARE(edit("txtCompanyAddress")->text(), u"Quetta"_s);
    QCOMPARE(edit("txtCompanyContact")->text(), u"081"_s);

    edit("txtCompanyName")->setText(u"Bolan Laboratories"_s);
    m_messages->answers = {Answer::No};
    click("cmdSave");
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Company Exists"_s);
    // The question quotes the stored name in capitals and the stored address, not the new name
    // typed in the box, so the clerk sees which row would be lost.
    QCOMPARE(m_messages->shown[0].text,
        u"Company exists with the name BOLAN LABS Quetta. Do you want to replace?"_s);
    QCOMPARE(
        queryRows(db(), u"SELECT Name FROM Company WHERE ID = 2"_s), QStringList {u"Bolan Labs"_s});

    // The name is not typed again. The second save writes "Bolan Laboratories", so answering No
    // must have left the typed text in the fields.
    m_messages->answers = {Answer::Yes};
    click("cmdSave");
    QCOMPARE(m_messages->shown.last().text, u"Record Saved "_s);
    QCOMPARE(queryRows(db(), u"SELECT Name FROM Company ORDER BY ID"_s),
        (QStringList {u"Acme Pharma"_s, u"Bolan Laboratories"_s}));
}

void tst_frmAdd::suppliersAreCheckedSavedAndReplaced()
{
    open();
    showSupplierTab();
    QCOMPARE(edit("txtSupplierCode")->text(), u"1"_s);
    edit("txtSupplierName")->setText(u"City Traders"_s);
    // The same cmdSave serves both tabs; with the supplier tab in front it checks and writes a
    // supplier. The name is filled in, so the address is the first thing found missing.
    click("cmdSave");
    QCOMPARE(m_messages->shown.last().title, u"Address"_s);
    QCOMPARE(m_messages->shown.last().text, u"Supplier Address is invalid"_s);
    edit("txtSupplierAddress")->setText(u"Lahore"_s);
    click("cmdSave");
    QCOMPARE(m_messages->shown.last().title, u"Saved"_s);
    QCOMPARE(m_messages->shown.last().text, u"Record Saved "_s);
    // The contact was left empty and is stored as a single space, unlike the company's "00".
    QCOMPARE(queryRows(db(), u"SELECT SID, Name, Address, Contact FROM Supplier"_s),
        QStringList {u"1|City Traders|Lahore| "_s});
    QCOMPARE(column(grid("grdSupplier"), 1), QStringList {u"City Traders"_s});

    click("cmdClear");
    QCOMPARE(edit("txtSupplierCode")->text(), u"2"_s);
    QVERIFY(edit("txtSupplierName")->text().isEmpty());
    click("cmdSave");
    QCOMPARE(m_messages->shown.last().title, u"Name"_s);
    QCOMPARE(m_messages->shown.last().text, u"Supplier name is invalid"_s);

    doubleClick(grid("grdSupplier"), 0);
    QCOMPARE(edit("txtSupplierCode")->text(), u"1"_s);
    edit("txtSupplierContact")->setText(u"042-111"_s);
    // Emptied so that the size and index checks below count only the messages of this save.
    m_messages->shown.clear();
    m_messages->answers = {Answer::No};
    click("cmdSave");
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Supplier Exists"_s);
    QCOMPARE(m_messages->shown[0].text,
        u"Supplier exists with the name CITY TRADERS. Do you want to replace?"_s);
    // After No the contact is still the single space from the first save.
    QCOMPARE(queryRows(db(), u"SELECT Contact FROM Supplier"_s), QStringList {u" "_s});
    m_messages->answers = {Answer::Yes};
    click("cmdSave");
    QCOMPARE(queryRows(db(), u"SELECT Contact FROM Supplier"_s), QStringList {u"042-111"_s});
    // Replacing must update row 1 in place; a second row here would mean the save had inserted
    // instead.
    QCOMPARE(CountRecords(db(), u"Supplier"_s, {}), qint64(1));
}

void tst_frmAdd::deletesAskAfterTheirChecks()
{
    masters().saveCompany({{}, u"Acme Pharma"_s, {}, {}, {}});
    masters().saveCompany({{}, u"Bolan Labs"_s, {}, {}, {}});
    masters().saveSupplier({{}, u"City Traders"_s, u"Lahore"_s, {}, {}});
    // The stock item points to company 1, Acme Pharma, through CMP, and the purchase below points
    // to supplier 1 through SID. Those two links block the deletes; Bolan Labs has none.
    db().exec(u"INSERT INTO Stock (Code, Name, CMP) VALUES ('A1', 'Syrup', 1)"_s);
    db().exec(u"INSERT INTO PurchM (Crd, RNDT, Dat, SID) VALUES (1, 'P-1', '2026-12-01', 1)"_s);
    open();

    // A proposed code names no row: nothing happens.
    click("cmdDelete");
    QVERIFY(m_messages->shown.isEmpty());

    QTableWidget *companies = grid("grdCompany");
    doubleClick(companies, rowOf(companies, u"Acme Pharma"_s));
    click("cmdDelete");
    // A single message shows that the check for attached records comes before the question: the
    // clerk is not asked about a delete that cannot be done.
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].icon, Icon::Critical);
    QCOMPARE(m_messages->shown[0].title, u"Delete"_s);
    QCOMPARE(m_messages->shown[0].text,
        u"There are some records attached to the company. Can not delete"_s);

    doubleClick(companies, rowOf(companies, u"Bolan Labs"_s));
    m_messages->shown.clear();
    m_messages->answers = {Answer::No};
    click("cmdDelete");
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Delete"_s);
    QCOMPARE(m_messages->shown[0].text, u"Are you sure to delete the company?"_s);
    QCOMPARE(CountRecords(db(), u"Company"_s, {}), qint64(2));
    m_messages->answers = {Answer::Yes};
    click("cmdDelete");
    QCOMPARE(m_messages->shown.last().title, u"Delete"_s);
    QCOMPARE(m_messages->shown.last().text, u"Record Deleted"_s);
    // The grid pointer fetched earlier still serves, because the screen refills the same widget
    // after a delete.
    QCOMPARE(column(companies, 1), QStringList {u"Acme Pharma"_s});
    // With company 2 gone the highest number left is 1, so the freed number 2 is proposed again.
    QCOMPARE(edit("txtCompanyCode")->text(), u"2"_s);
    QVERIFY(edit("txtCompanyName")->text().isEmpty());

    showSupplierTab();
    doubleClick(grid("grdSupplier"), 0);
    m_messages->shown.clear();
    click("cmdDelete");
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Delete"_s);
    QCOMPARE(m_messages->shown[0].text,
        u"There are some account records attached to the Supplier. Can not delete"_s);
    // Removes the only purchase of the supplier, which is still loaded on the screen. The next
    // delete therefore passes the check and reaches the question without another double click.
    db().exec(u"DELETE FROM PurchM"_s);
    m_messages->shown.clear();
    m_messages->answers = {Answer::Yes};
    click("cmdDelete");
    QCOMPARE(m_messages->shown.size(), 2);
    QCOMPARE(m_messages->shown[0].text, u"Are you sure to delete the Supplier?"_s);
    QCOMPARE(m_messages->shown[1].text, u"Record Deleted"_s);
    QCOMPARE(grid("grdSupplier")->rowCount(), 0);
}

void tst_frmAdd::theCopyAsksForItsCode()
{
    masters().saveCompany({{}, u"Acme Pharma"_s, {}, u"Karachi"_s, u"021"_s});
    masters().saveCompany({{}, u"Bolan Labs"_s, {}, u"Quetta"_s, {}});
    open();
    QStringList asked;
    QString answer = u"000"_s;
    // Replaces the input box, which would otherwise wait for a person. The lambda holds references
    // to asked and answer, so changing answer later alters the next reply, and the prompt must not
    // run once this test has returned.
    m_screen->setTextPrompt([&](const QString &title, const QString &prompt, const QString &text) {
        asked << title + u'|' + prompt + u'|' + text;
        return std::optional<QString>(answer);
    });
    click("cmdCopyToSuppliers");
    // The prompt opens with "000" already filled in. Handing that text back unchanged copies
    // nothing and shows no message.
    QCOMPARE(asked, QStringList {u"Code|Enter code please.|000"_s});
    QVERIFY(m_messages->shown.isEmpty());
    QCOMPARE(CountRecords(db(), u"Supplier"_s, {}), qint64(0));

    answer = u"083"_s;
    click("cmdCopyToSuppliers");
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Shifting"_s);
    QCOMPARE(m_messages->shown[0].text, u"Record shifted."_s);
    // The copy yields the two companies under their own numbers and a "General" supplier with
    // number 0. The next supplier number is then 2 + 1 = 3.
    QCOMPARE(column(grid("grdSupplier"), 1),
        (QStringList {u"General"_s, u"Acme Pharma"_s, u"Bolan Labs"_s}));
    QCOMPARE(column(grid("grdSupplier"), 0), (QStringList {u"0"_s, u"1"_s, u"2"_s}));
    QCOMPARE(edit("txtSupplierCode")->text(), u"3"_s);

    // A second copy with the same answer must not add the rows again: the list stays at 3, not 5
    // or 6.
    click("cmdCopyToSuppliers");
    QCOMPARE(grid("grdSupplier")->rowCount(), 3);
}

void tst_frmAdd::theListFollowsTheSearchAndTheOrder()
{
    // Saved out of alphabetical order so that number and position differ: Zeta Labs gets number 1
    // but is listed last. The names with % and _ are there for the search below.
    for (const QString &name :
        {u"Zeta Labs"_s, u"50% Pharma"_s, u"500 Labs"_s, u"A_B Health"_s, u"AXB Health"_s})
        masters().saveCompany({{}, name, {}, {}, {}});
    open();
    QTableWidget *list = grid("grdCompany");
    // A_B comes before AXB, which plain character codes would not give, since "_" is 0x5F and "X"
    // is 0x58. Against a lower-case "x", 0x78, the underscore does sort first.
    QCOMPARE(column(list, 1),
        (QStringList {
            u"50% Pharma"_s, u"500 Labs"_s, u"A_B Health"_s, u"AXB Health"_s, u"Zeta Labs"_s}));
    // The key travels with the row, whatever the text shows.
    QCOMPARE(list->item(4, 1)->data(Qt::UserRole).toLongLong(), qint64(1));

    QLineEdit *search = edit("txtSearch");
    // Typed key by key, so the list follows the text without Enter. In an SQL LIKE pattern a bare
    // % would also let "500 Labs" through; it has to count as an ordinary character.
    QTest::keyClicks(search, u"50%"_s);
    QCOMPARE(column(list, 1), QStringList {u"50% Pharma"_s});
    search->clear();
    // An unescaped _ stands for any one character and would match "AXB Health" too. The small "a"
    // finds "A_B", so case is ignored.
    QTest::keyClicks(search, u"a_"_s);
    QCOMPARE(column(list, 1), QStringList {u"A_B Health"_s});
    search->clear();
    requireChild<QComboBox>(m_screen.get(), "cboOrder")->setCurrentIndex(1); // "Serial"
    QCOMPARE(column(list, 0), (QStringList {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}));
    QVERIFY(m_messages->shown.isEmpty());
}

void tst_frmAdd::commandsFollowTheRights()
{
    // Stored while the user still holds the rights given by init(), because masters() passes on
    // the rights of the moment.
    masters().saveCompany({{}, u"Acme Pharma"_s, {}, {}, {}});
    currentUser().rights = {};
    currentUser().rights.set(MedicineSection, Flag::rA, true);
    open();
    QVERIFY(!requireChild<QPushButton>(m_screen.get(), "cmdSave")->isEnabled());
    QVERIFY(!requireChild<QPushButton>(m_screen.get(), "cmdDelete")->isEnabled());
    QVERIFY(!requireChild<QPushButton>(m_screen.get(), "cmdPrint")->isEnabled());
    QVERIFY(requireChild<QPushButton>(m_screen.get(), "cmdClear")->isEnabled());
    // Without "Edit" a double click loads nothing.
    doubleClick(grid("grdCompany"), 0);
    // The code remains at the proposed 2; had the row been loaded it would read 1, with the name
    // filled in.
    QCOMPARE(edit("txtCompanyCode")->text(), u"2"_s);
    QVERIFY(edit("txtCompanyName")->text().isEmpty());
    QVERIFY(m_messages->shown.isEmpty());
}

// Supplies main() with a QApplication, which widgets need before they can be built. The moc file
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_frmAdd)
#include "tst_frmAdd.moc"
