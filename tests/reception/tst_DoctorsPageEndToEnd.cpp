// From the front desk to the doctor: a visit registered, found in patient search from the
// doctor's page, its notes written and saved, the patient's history printed to PDF.
#include "Clock.h"
#include "DataHelpers.h"
#include "DoctorsPage.h"
#include "FakePrinters.h"
#include "MasterData.h"
#include "MessageRecorder.h"
#include "Rights.h"
#include "TestWorkstation.h"
#include "Widgets.h"
#include "frmConsultant.h"
#include "frmPSearch.h"
#include "frmPatient.h"
#include "report/ReportPainter.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Drives the real windows with keys and clicks, so it also covers the wiring between forms that
// tests of the single classes leave out.
class tst_DoctorsPageEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void aVisitFromTheDeskToTheDoctorsNotesAndHistory();
};

void tst_DoctorsPageEndToEnd::aVisitFromTheDeskToTheDoctorsNotesAndHistory()
{
    TestWorkstation workstation(u"clinic-1"_s, TestWorkstation::Store::OnRunEngine);
    // The forms are made without a connection argument and use the shared one, so it must be open
    // before the first form exists.
    workstation.openSharedConnection();
    Database &db = SharedConnection();
    // The MR number expected below starts with 202612, the year and month of this date.
    Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(9, 30)));
    saveDepartment(db, {1, u"Medicine"_s}, SaveAs::New);
    saveConsultant(db, {3, u"DR SAIMA"_s, 1, {}, {}, {}, 500, true}, SaveAs::New);
    currentUser() = {};
    currentUser().id = 0; // the administrator: every doctor's patients
    for (int section : {2, 4}) {
        for (Flag flag :
            {Flag::Rvw, Flag::RSav, Flag::RRPt, Flag::rA, Flag::RB, Flag::RC, Flag::RD})
            currentUser().rights.set(section, flag, true);
    }
    // Catches the messages the forms show and gives the prepared answers, so that no dialog waits
    // for a user.
    MessageRecorder messages;
    FakePrinters printers({{u"Office Laser"_s, FakePrinters::A4}}, u"Office Laser"_s);

    // The front desk registers the visit.
    auto registration = std::make_unique<frmPatient>();
    registration->show();
    QTest::keyClicks(requireChild<QLineEdit>(registration.get(), "txtName"), u"fatima noor"_s);
    requireChild<QLineEdit>(registration.get(), "txtCNIC")->setText(u"35202-4444444-4"_s);
    // Set before the click, because the question comes up while the click is still being handled.
    messages.answers = {Messages::Answer::Yes};
    requireChild<QPushButton>(registration.get(), "cmdSave")->click();
    const QString mr = requireChild<QLineEdit>(registration.get(), "txtMRNo")->text();
    QCOMPARE(mr, u"202612-00001"_s);
    registration.reset();

    // The doctor finds her by part of her name.
    auto page = std::make_unique<frmConsultant>();
    page->show();
    // The page shows another day than that of the visit, so the visit can only be reached through
    // patient search.
    requireChild<QDateEdit>(page.get(), "dtpDate")->setDate(QDate(2026, 12, 1));
    // The search window may delete itself when it closes. QPointer then becomes null instead of
    // dangling, and the wait below accepts both a deleted and a hidden window.
    QPointer<frmPSearch> search = page->openSearch();
    auto *name = requireChild<QLineEdit>(search.data(), "txtName");
    // "ima n" lies inside "FATIMA NOOR", across the space, so the search has to match in the
    // middle of a name and without regard to capitals.
    QTest::keyClicks(name, u"ima n"_s);
    QTest::keyClick(name, Qt::Key_Return);
    auto *list = requireChild<QTableWidget>(search.data(), "grdList");
    QCOMPARE(list->rowCount(), 1);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(search.isNull() || !search->isVisible());
    QCOMPARE(page->selectedMrNumber(), mr);

    // Notes, saved.
    requireChild<QPlainTextEdit>(page.get(), "txtHistory")->setPlainText(u"Headache's third day"_s);
    auto *manual = requireChild<QLineEdit>(page.get(), "txtManualMedicine");
    QTest::keyClicks(manual, u"PANADOL 500 mg"_s);
    // Return moves the typed medicine into the prescription. Without it the text would stay in the
    // entry field and be missing from the printed history.
    QTest::keyClick(manual, Qt::Key_Return);
    QTest::mouseClick(requireChild<QToolButton>(page.get(), "cmdSave"), Qt::LeftButton);
    QCOMPARE(messages.shown.last().text, u"Saved Successfully"_s);
    QCOMPARE(LookupValue(db, u"PHistory"_s, u"History"_s, u"PRNo = ?"_s, {mr}).get().toString(),
        u"Headache's third day"_s);

    // The history, on paper.
    const auto history = DoctorsPage(db).historyReport(page->selectedPatient());
    QVERIFY(history);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"history.pdf"_s);
    report::writePdf(*history, pdf);
    QProcess text;
    // Needs pdftotext on the search path. The final "-" sends the text to standard output, and
    // waitForFinished() returns false if the program cannot start.
    text.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    QVERIFY(text.waitForFinished());
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(printed.contains(u"Headache's third day"_s), qPrintable(printed));
    QVERIFY(printed.contains(u"PANADOL 500 mg"_s));
    // The name was typed in small letters at the desk and is printed in capitals.
    QVERIFY(printed.contains(u"FATIMA NOOR"_s));
    // The page goes while the workstation and its shared connection still exist.
    page.reset();
    Clock::reset();
}

// QTEST_MAIN supplies the application object that the widgets need.
QTEST_MAIN(tst_DoctorsPageEndToEnd)
#include "tst_DoctorsPageEndToEnd.moc"
