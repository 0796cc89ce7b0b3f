// The test report screen, driven offscreen.
#include "Clock.h"
#include "DataHelpers.h"
#include "FakePrinters.h"
#include "LabFixture.h"
#include "LabOrders.h"
#include "MasterData.h"
#include "MessageRecorder.h"
#include "Registration.h"
#include "Rights.h"
#include "TestCatalogue.h"
#include "TestDatabase.h"
#include "TestWorkstation.h"
#include "Widgets.h"
#include "frmTestRep.h"
#include "report/ReportPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Checks which tests the report screen lists, which of them a report covers, and what printing
// writes back to the database. init() sets up three single line tests of two kinds and two
// invoices, then opens the screen on the newer one. The slots choose a row or an option, press a
// button, and look at the preview dialog, the recorded messages or the stored rows. Much rests on
// the Prints count of a test: printing a kind report raises it, and the "show new" option leaves
// out tests that have it.
class tst_frmTestRep : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensOnTheNewestInvoice();
    void aKindReportIsPrintedAndCounted();
    void theCombinedReportNeedsThePatient();
    void requestedTestsAreThoseShown_data();
    void requestedTestsAreThoseShown();
    void printOrderAndLookUp();

private:
    template<typename T> T *get(const char *name) { return requireChild<T>(m_screen.get(), name); }
    Database &db() { return SharedConnection(); }
    // Returns the MR number that the order was given, so that a test can look the patient up by it
    // later.
    QString order(const QString &name, const QStringList &codes)
    {
        return orderTests(db(), name, codes, Clock::now()).mrNumber;
    }
    // The text a laid-out report shows in a named label of its first page.
    static QString reportLabel(const report::ReportLayout &layout, const QString &name)
    {
        // value(0) yields an empty page when the layout has none, so a missing page and a missing
        // label both end in an empty string.
        for (const report::LaidItem &item : layout.pages.value(0).items) {
            if (item.name == name)
                return item.text;
        }
        return {};
    }
    // Reads column 0 from top to bottom, which makes the row order part of every comparison.
    QStringList listedCodes()
    {
        auto *tests = get<QTableWidget>("grdTests");
        QStringList codes;
        for (int row = 0; row < tests->rowCount(); ++row)
            codes << tests->item(row, 0)->text();
        return codes;
    }

    std::unique_ptr<TestWorkstation> m_workstation;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<FakePrinters> m_printers;
    std::unique_ptr<frmTestRep> m_screen;
    // AYESHA's MR number, the key to invoice 1 in printOrderAndLookUp().
    QString m_firstMr;
};

// Ends with an open, active screen. The fake printers and the message recorder are in place before
// the screen is built.
void tst_frmTestRep::init()
{
    m_workstation = std::make_unique<TestWorkstation>(u"lab-1"_s);
    m_workstation->openSharedConnection();
    Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    addConsultant(db());
    TestCatalogue catalogue(db());
    catalogue.saveReportHeading(1, u"Haematology"_s);
    // Glucose and ESR share kind C while Widal is of kind D, so a report of one kind has to pick
    // two of the three tests.
    catalogue.saveSingleLineTest({u"GLU"_s, u"Glucose"_s, Decimal::fromInt(150), TestKind::C, 1, 0},
        {u"mg/dl"_s, u"."_s, u"70-140"_s});
    catalogue.saveSingleLineTest({u"ESR"_s, u"ESR"_s, Decimal::fromInt(200), TestKind::C, 1, 0},
        {u"mm"_s, u"."_s, u"0-20"_s});
    catalogue.saveSingleLineTest(
        {u"WID"_s, u"Widal"_s, Decimal::fromInt(500), TestKind::D, 1, 0}, {{}, u"."_s, {}});
    m_firstMr = order(u"AYESHA"_s, {u"WID"_s});
    // The order GLU, ESR, WID is not alphabetical, so the tests can tell print order from sorting
    // by code.
    order(u"BILAL"_s, {u"GLU"_s, u"ESR"_s, u"WID"_s});
    currentUser() = {};
    for (Flag flag : {Flag::Rvw, Flag::Rh, Flag::RC})
        currentUser().rights.set(5, flag, true);
    m_messages = std::make_unique<MessageRecorder>();
    // The list of installed printers is empty here.
    m_printers = std::make_unique<FakePrinters>(QList<InstalledPrinter> {});
    m_screen = std::make_unique<frmTestRep>();
    m_screen->show();
    QApplication::setActiveWindow(m_screen.get());
    QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
}

// The screen is destroyed first, while everything it was opened with is still there.
void tst_frmTestRep::cleanup()
{
    m_screen.reset();
    m_printers.reset();
    m_messages.reset();
    Clock::reset();
    m_workstation.reset();
}

void tst_frmTestRep::opensOnTheNewestInvoice()
{
    QCOMPARE(m_screen->windowTitle(), u"Test Report"_s);
    QCOMPARE(get<QLineEdit>("txtLabNo")->text(), u"2"_s);
    QCOMPARE(get<QLabel>("lblPatientName")->text(), u"2 : BILAL"_s);
    QCOMPARE(listedCodes(), (QStringList {u"GLU"_s, u"ESR"_s, u"WID"_s})); // print order
    // Three tests give only two reports, because glucose and ESR go on the same card.
    QCOMPARE(get<QLabel>("lblReports")->text(), u"Reports : 1--Long Result,  2--Result Card"_s);
    QCOMPARE(get<QLabel>("lblTestRequired")->text(), u"Glucose,  ESR,  Widal"_s);
    QVERIFY(!get<QCheckBox>("chkCombined")->isChecked());
}

void tst_frmTestRep::aKindReportIsPrintedAndCounted()
{
    get<QTableWidget>("grdTests")->selectRow(0); // Glucose, a result card
    get<QPushButton>("cmdReport")->click();
    // The preview is found by its object name among the children of the screen, so it has to be
    // parented to it.
    QDialog *preview = m_screen->findChild<QDialog *>(u"ReportPreview"_s);
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), u"Result Card"_s);
    // Every kind C test of the invoice counts the print; the delivery time is stamped.
    QCOMPARE(queryRows(db(), u"SELECT Code, Prints FROM LabTest WHERE InvNo = 2 ORDER BY RnSNO"_s),
        (QStringList {u"GLU|1"_s, u"ESR|1"_s, u"WID|0"_s}));
    // The delivery time is the fixed clock, 10:00:00. Invoice 1 was not printed and stays empty.
    QCOMPARE(queryRows(db(), u"SELECT InvNo, DTime FROM Lab ORDER BY InvNo"_s),
        (QStringList {u"1|"_s, u"2|10:00:00"_s}));
    // GLU and ESR now have a print each, so only WID still counts as new.
    get<QRadioButton>("optShowNew")->click();
    QCOMPARE(listedCodes(), QStringList {u"WID"_s});
    // Stepping to another invoice shows all its tests again, as typing its number does.
    get<QPushButton>("cmdPrevious")->click();
    QCOMPARE(get<QLineEdit>("txtLabNo")->text(), u"1"_s);
    QVERIFY(get<QRadioButton>("optShowAll")->isChecked());
}

// Covers both outcomes of the combined report: a message when the patient cannot be found, a
// preview when he can.
void tst_frmTestRep::theCombinedReportNeedsThePatient()
{
    get<QCheckBox>("chkCombined")->setChecked(true);
    // Ticking the box is stored at once, without any save button.
    QCOMPARE(db().scalar(u"SELECT Valu FROM TStack WHERE SNO = 25"_s)->toString(), u"1"_s);
    QVERIFY(get<QLabel>("lblReports")->isHidden());
    // The first visit is gone; its invoice remains without a patient header.
    db().exec(u"UPDATE Lab SET PRNo = 'GONE' WHERE InvNo = 1"_s);
    // Loads after the update, so the screen works with the broken link to the patient.
    m_screen->loadInvoice(1);
    get<QPushButton>("cmdReport")->click();
    QCOMPARE(m_messages->shown.last().title, u"No Record."_s);
    QCOMPARE(m_messages->shown.last().text, u"No record to print."_s);
    m_screen->loadInvoice(2);
    get<QPushButton>("cmdReport")->click();
    QDialog *preview = m_screen->findChild<QDialog *>(u"ReportPreview"_s);
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), u"Lab Test Report"_s);
    // The sum runs over all invoices: unlike a kind report, the combined one leaves every print
    // count at 0.
    QCOMPARE(db().scalar(u"SELECT SUM(Prints) FROM LabTest"_s)->toInt(), 0);
}

// Crosses both options, giving four rows. A result card names only the kind C tests, in capitals:
// "GLUCOSE, ESR". The combined report names all listed tests as the catalogue spells them:
// "Glucose, ESR, Widal". "Show new only" drops glucose from either.
void tst_frmTestRep::requestedTestsAreThoseShown_data()
{
    QTest::addColumn<bool>("newOnly");
    QTest::addColumn<bool>("combined");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("requested");
    QTest::newRow("show all, result card")
        << false << false << QStringList {u"GLU"_s, u"ESR"_s, u"WID"_s} << u"GLUCOSE, ESR"_s;
    QTest::newRow("show new only, result card")
        << true << false << QStringList {u"ESR"_s, u"WID"_s} << u"ESR"_s;
    QTest::newRow("show all, combined")
        << false << true << QStringList {u"GLU"_s, u"ESR"_s, u"WID"_s} << u"Glucose, ESR, Widal"_s;
    QTest::newRow("show new only, combined")
        << true << true << QStringList {u"ESR"_s, u"WID"_s} << u"ESR, Widal"_s;
}

void tst_frmTestRep::requestedTestsAreThoseShown()
{
    QFETCH(bool, newOnly);
    QFETCH(bool, combined);
    QFETCH(QStringList, listed);
    QFETCH(QString, requested);
    // The glucose card was printed before the ESR was added to the invoice.
    db().exec(u"UPDATE LabTest SET Prints = 1 WHERE InvNo = 2 AND Code = 'GLU'"_s);
    get<QRadioButton>(newOnly ? "optShowNew" : "optShowAll")->click();
    QCOMPARE(listedCodes(), listed);
    get<QCheckBox>("chkCombined")->setChecked(combined);
    // The row of ESR depends on the filter: 1 when all tests are shown, 0 when glucose is left
    // out.
    get<QTableWidget>("grdTests")->selectRow(int(listed.indexOf(u"ESR"_s)));
    get<QPushButton>("cmdReport")->click();
    // Cast to ReportPreview and not just QDialog, because the check needs its layout().
    auto *preview = m_screen->findChild<report::ReportPreview *>(u"ReportPreview"_s);
    QVERIFY(preview);
    QCOMPARE(reportLabel(preview->layout(), u"lblReqTests"_s), requested);
}

// Moves a test up in the print order, then finds an invoice by MR number.
void tst_frmTestRep::printOrderAndLookUp()
{
    get<QTableWidget>("grdTests")->selectRow(1); // ESR
    get<QPushButton>("cmdTestUp")->click();
    QCOMPARE(listedCodes(), (QStringList {u"ESR"_s, u"GLU"_s, u"WID"_s}));
    // The selection moves along with ESR, so the next press acts on ESR again, now at the top.
    QCOMPARE(get<QTableWidget>("grdTests")->currentRow(), 0);
    get<QPushButton>("cmdTestUp")->click(); // the first row stays
    QCOMPARE(listedCodes(), (QStringList {u"ESR"_s, u"GLU"_s, u"WID"_s}));

    auto *mr = get<QLineEdit>("txtMRNo");
    mr->setText(m_firstMr);
    QTest::keyClick(mr, Qt::Key_Return);
    // AYESHA's only invoice is number 1, so the screen leaves invoice 2.
    QCOMPARE(get<QLineEdit>("txtLabNo")->text(), u"1"_s);
    mr->setText(u"NO-SUCH"_s);
    QTest::keyClick(mr, Qt::Key_Return);
    // An unknown MR number keeps the invoice that was loaded before.
    QCOMPARE(get<QLineEdit>("txtLabNo")->text(), u"1"_s);
}

// The moc include below needs the full class declaration, so it stays at the end of the file.
QTEST_MAIN(tst_frmTestRep)
#include "tst_frmTestRep.moc"
