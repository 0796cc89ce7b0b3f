// The test report screen's search for a patient's lab invoice, driven offscreen on the
// engine of this run.
#include "Clock.h"
#include "LabFixture.h"
#include "MessageRecorder.h"
#include "Rights.h"
#include "Schema.h"
#include "TestCatalogue.h"
#include "TestDatabase.h"
#include "Widgets.h"
#include "frmTestRep.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Tests the search frame of the report screen: opening it, filtering by typing, picking a visit
// and leaving without a pick. init() creates a database of its own, points the shared connection
// at it and orders one glucose test for each of three patients, keeping the results in m_orders.
// The slots compare the search list and the loaded invoice with those orders, by index and not by
// fixed numbers. cleanup() also takes part in the checking, since a message shown during a test
// makes it fail.
class tst_frmTestRepSearch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void theSearchOpensOnTheNewestVisits();
    void typingFilters_data();
    void typingFilters();
    void aPickLoadsTheInvoice_data();
    void aPickLoadsTheInvoice();
    void leavingTheSearch_data();
    void leavingTheSearch();

private:
    template<typename T> T *get(const char *name) { return requireChild<T>(m_screen.get(), name); }
    Database &db() { return SharedConnection(); }
    // Opens the frame through its button, as a user does. A failed QVERIFY here returns to the
    // calling test, which then goes on.
    void openSearch()
    {
        get<QPushButton>("cmdSearch")->click();
        QVERIFY(get<QFrame>("fraSearch")->isVisible());
        // The frame takes its place in the screen before anything is clicked in it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    // The names the search list shows, top to bottom.
    QStringList shownNames()
    {
        auto *list = get<QTableWidget>("grdSearch");
        QStringList names;
        for (int row = 0; row < list->rowCount(); ++row)
            names << list->item(row, 2)->text();
        return names;
    }
    // Gives -1 when the name is not listed. The cast is there because indexOf() returns a
    // qsizetype.
    int rowOf(const QString &name) { return int(shownNames().indexOf(name)); }

    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<frmTestRep> m_screen;
    QList<LabOrder> m_orders; // AYESHA, BILAL, AYAAN (names are kept in capitals)
};

// The computer name is set first and the schema is created before the shared connection opens on
// the same database. Orders come next, and the screen last, so that it opens on the newest of
// them.
void tst_frmTestRepSearch::init()
{
    qputenv("VIREO_COMPUTER_NAME", "lab-1");
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(m_test->db(), {u"/tmp/"_s, {}, QDate(2026, 12, 13)});
    SharedConnection().open(m_test->url());
    Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    addConsultant(db());
    TestCatalogue catalogue(db());
    catalogue.saveReportHeading(1, u"Chemistry"_s);
    catalogue.saveSingleLineTest({u"GLU"_s, u"Glucose"_s, Decimal::fromInt(150), TestKind::C, 1, 0},
        {u"mg/dl"_s, u"."_s, u"70-140"_s});
    // One name is given in mixed case; the tests expect it back as AYAAN. The position in this
    // loop is the index into m_orders, so 2 is the newest visit.
    for (const QString &name : {u"AYESHA"_s, u"BILAL"_s, u"Ayaan"_s})
        m_orders << orderTests(db(), name, {u"GLU"_s}, Clock::now());
    // No right is granted, so the search is tested for a user without any flags.
    currentUser() = {};
    m_messages = std::make_unique<MessageRecorder>();
    m_screen = std::make_unique<frmTestRep>();
    m_screen->show();
    QApplication::setActiveWindow(m_screen.get());
    QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
}

void tst_frmTestRepSearch::cleanup()
{
    // Nothing went wrong on the way: no error was shown.
    if (m_messages) {
        // Writes each message to the test log, as the check below would only tell that the list is
        // not empty.
        for (const MessageRecorder::Shown &shown : std::as_const(m_messages->shown))
            qWarning() << shown.title << shown.text;
        QVERIFY(m_messages->shown.isEmpty());
    }
    m_screen.reset();
    m_messages.reset();
    Clock::reset();
    // The connection is closed before the database object behind it goes.
    SharedConnection().close();
    m_test.reset();
    // The same test object serves all slots and init() appends. Without this, m_orders[2] would
    // still be an order from the first run.
    m_orders.clear();
    qunsetenv("VIREO_COMPUTER_NAME");
}

void tst_frmTestRepSearch::theSearchOpensOnTheNewestVisits()
{
    QVERIFY(get<QFrame>("fraSearch")->isHidden());
    // Old text is put in the hidden box so that the check can see opening the search clear it.
    get<QLineEdit>("txtSearch")->setText(u"left from before"_s);
    openSearch();
    QCOMPARE(get<QLineEdit>("txtSearch")->text(), QString());
    QCOMPARE(QApplication::focusWidget(), get<QLineEdit>("txtSearch"));
    // All three orders carry the same fixed time, yet the last one placed comes first.
    QCOMPARE(shownNames(), (QStringList {u"AYAAN"_s, u"BILAL"_s, u"AYESHA"_s}));
    auto *list = get<QTableWidget>("grdSearch");
    // Column 0 holds the MR number and column 6 the invoice number.
    QCOMPARE(list->item(0, 0)->text(), m_orders[2].mrNumber);
    QCOMPARE(list->item(0, 6)->text(), QString::number(m_orders[2].invoice));
}

void tst_frmTestRepSearch::typingFilters_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("names");
    // Matches at the start of the name in either case: AYAAN and AYESHA, newest first, but not
    // BILAL.
    QTest::newRow("name begins, any case") << u"aY"_s << QStringList {u"AYAAN"_s, u"AYESHA"_s};
    QTest::newRow("name inside is no hit") << u"esha"_s << QStringList {};
    QTest::newRow("no such patient") << u"ZED"_s << QStringList {};
    // As SQL wildcards these would hit: "%" would match every name and "_YESHA" would match
    // AYESHA. An empty list shows that they are taken literally.
    QTest::newRow("a percent sign is itself") << u"%"_s << QStringList {};
    QTest::newRow("an underscore is itself") << u"_YESHA"_s << QStringList {};
    QTest::newRow("a quote is itself") << u"O'B"_s << QStringList {};
    // The MR number matches anywhere in it: the serial at its end finds the one visit.
    QTest::newRow("MR number, its serial") << u"serial of BILAL"_s << QStringList {u"BILAL"_s};
}

// Filtering happens while typing, with no Enter, and clearing the box brings all three visits
// back.
void tst_frmTestRepSearch::typingFilters()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, names);
    if (typed == u"serial of BILAL"_s)
        typed = m_orders[1].mrNumber.right(3);
    openSearch();
    QTest::keyClicks(get<QLineEdit>("txtSearch"), typed);
    QCOMPARE(shownNames(), names);
    get<QLineEdit>("txtSearch")->clear();
    QCOMPARE(shownNames().size(), 3);
}

void tst_frmTestRepSearch::aPickLoadsTheInvoice_data()
{
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("double-click") << false;
    QTest::newRow("Enter") << true;
}

// Both ways of picking must end alike: invoice, patient and MR number loaded, the frame hidden and
// its list emptied.
void tst_frmTestRepSearch::aPickLoadsTheInvoice()
{
    QFETCH(bool, byEnter);
    // The screen starts on AYAAN's invoice, so a pick of BILAL is a real change.
    QCOMPARE(get<QLineEdit>("txtLabNo")->text(), QString::number(m_orders[2].invoice));
    openSearch();
    QTest::keyClicks(get<QLineEdit>("txtSearch"), u"BI"_s);
    auto *list = get<QTableWidget>("grdSearch");
    const int row = rowOf(u"BILAL"_s);
    QCOMPARE(row, 0);
    if (byEnter) {
        list->setFocus();
        list->setCurrentCell(row, 2);
        QTest::keyClick(list, Qt::Key_Return);
    } else {
        const QRect cell = list->visualItemRect(list->item(row, 2));
        // A cell outside the visible part could not receive the click, so this fails early with a
        // clear cause.
        QVERIFY(list->viewport()->rect().contains(cell.center()));
        // A double-click as the mouse gives it: a click, then the second press.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, cell.center());
    }
    QCOMPARE(get<QLineEdit>("txtLabNo")->text(), QString::number(m_orders[1].invoice));
    QVERIFY(get<QLabel>("lblPatientName")->text().endsWith(u" : BILAL"_s));
    QCOMPARE(get<QLineEdit>("txtMRNo")->text(), m_orders[1].mrNumber);
    QVERIFY(get<QFrame>("fraSearch")->isHidden());
    QCOMPARE(list->rowCount(), 0);
}

// Four ways out: Esc from either widget of the search, or moving the focus to one of the two
// number boxes.
void tst_frmTestRepSearch::leavingTheSearch_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc in the text") << u"esc-text"_s;
    QTest::newRow("Esc in the list") << u"esc-list"_s;
    QTest::newRow("focus to Lab No.") << u"lab"_s;
    QTest::newRow("focus to MR.No:") << u"mr"_s;
}

void tst_frmTestRepSearch::leavingTheSearch()
{
    QFETCH(QString, how);
    const QString shown = get<QLineEdit>("txtLabNo")->text();
    openSearch();
    auto *list = get<QTableWidget>("grdSearch");
    if (how == u"esc-text"_s) {
        QTest::keyClick(get<QLineEdit>("txtSearch"), Qt::Key_Escape);
    } else if (how == u"esc-list"_s) {
        list->setFocus();
        // Row 1 is BILAL while AYAAN is loaded, so Esc on a current row would be noticed if it
        // picked that row.
        list->setCurrentCell(1, 2);
        QTest::keyClick(list, Qt::Key_Escape);
    } else {
        // Moving the focus is the whole action here; no key is pressed to close the frame.
        get<QLineEdit>(how == u"lab"_s ? "txtLabNo" : "txtMRNo")->setFocus();
    }
    QVERIFY(get<QFrame>("fraSearch")->isHidden());
    QCOMPARE(list->rowCount(), 0);
    QCOMPARE(get<QLineEdit>("txtLabNo")->text(), shown); // nothing else was loaded
    // Esc sends the focus to the Lab No. box. In the other two cases the test itself has chosen
    // where it goes.
    if (how.startsWith(u"esc"_s))
        QCOMPARE(QApplication::focusWidget(), get<QLineEdit>("txtLabNo"));
}

// Builds the test program's main(); the generated meta-object code that follows lets QtTest find
// the private slots.
QTEST_MAIN(tst_frmTestRepSearch)
#include "tst_frmTestRepSearch.moc"
