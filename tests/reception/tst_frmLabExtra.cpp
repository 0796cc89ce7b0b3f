// The special diagnostics screen, driven offscreen, on the engine of this run.
#include "Clock.h"
#include "DataHelpers.h"
#include "MasterData.h"
#include "MessageRecorder.h"
#include "Registration.h"
#include "Rights.h"
#include "TestDatabase.h"
#include "TestWorkstation.h"
#include "Widgets.h"
#include "frmLabExtra.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Drives the frmLabExtra screen as a user would, through its named widgets, and checks the result
// in PHistory and TestImages. For each test init opens a workstation with its shared connection,
// books visits for two patients, grants the rights and only then shows the screen. Setting an MR
// number loads the visit, the tests type or click, and a save writes the findings back. Message
// boxes go to a MessageRecorder, which keeps what was shown and supplies the answers.
class tst_frmLabExtra : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aVisitLoadsAtTwelveCharacters();
    void findingsAreTypedAndSaved();
    void clearThenSaveWritesNoDotsOverFindings();
    void aFailedLoadLeavesNothingToSave();
    void savingAnUnknownVisitSaysSo();
    void theSearchTakesAVisit();
    void picturesAreAddedShownAndDeleted();
    void rightsLockTheBoxesAndCommands();

private:
    // Finds a widget by its object name at run time, so renaming one in the screen breaks the
    // tests here and not the build.
    template<typename T> T *get(const char *name) { return requireChild<T>(m_screen.get(), name); }
    // Usable only after init has opened the shared connection.
    Database &db() { return SharedConnection(); }
    // Books a visit on the fixed day. The department and consultant 1 must be stored already.
    SavedVisit visit(const QString &name, qint64 department = 1)
    {
        Registration reg(db(), u"front-desk"_s);
        PatientDetails p;
        p.name = name;
        VisitDetails v;
        v.date = QDate(2026, 12, 13);
        v.departmentId = department;
        v.consultantId = 1;
        v.age = u"30"_s;
        return reg.saveNewVisit(std::nullopt, p, v, 0);
    }
    // The order is Ultrasound, Xray, ECG, CTScan, MRI, so .|Fracture|.|.|. means that only the
    // X-ray has a finding. A visit that doesn't exist gives an empty string.
    QString findings(const QString &mr)
    {
        return queryRows(
            db(), u"SELECT Ultrasound, Xray, ECG, CTScan, MRI FROM PHistory WHERE PRNo = ?"_s, {mr})
            .value(0);
    }
    QString jpegFile(const QString &name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        // A new QImage holds undefined pixels until it is filled.
        image.fill(Qt::darkCyan);
        const QString path = m_files.filePath(name);
        image.save(path, "JPEG");
        return path;
    }

    // Declared first so that it is destroyed last, after the screen that works on its connection.
    std::unique_ptr<TestWorkstation> m_workstation;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<frmLabExtra> m_screen;
    QTemporaryDir m_files;
    SavedVisit m_ayesha;
    SavedVisit m_bilal;
};

void tst_frmLabExtra::init()
{
    m_workstation =
        std::make_unique<TestWorkstation>(u"xray-room"_s, TestWorkstation::Store::OnRunEngine);
    m_workstation->openSharedConnection();
    Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(12, 0)));
    saveDepartment(db(), {1, u"Radiology"_s}, SaveAs::New);
    saveConsultant(db(), {1, u"DR SAIMA"_s, 1, {}, {}, {}, 500, true}, SaveAs::New);
    m_ayesha = visit(u"AYESHA"_s);
    m_bilal = visit(u"BILAL"_s);
    currentUser() = {};
    // The rights are set before the screen is built. A change made later shows only once the
    // screen applies them again, as the rights test does through Clear.
    for (Flag flag : {Flag::Rvw, Flag::RSav, Flag::Rdlt, Flag::RRPt, Flag::RI, Flag::RJ, Flag::RK,
             Flag::RL, Flag::RM})
        currentUser().rights.set(LaboratorySection, flag, true);
    m_messages = std::make_unique<MessageRecorder>();
    m_screen = std::make_unique<frmLabExtra>();
    m_screen->show();
    // Keyboard focus needs an active window, and offscreen nothing else activates it.
    QApplication::setActiveWindow(m_screen.get());
}

void tst_frmLabExtra::cleanup()
{
    // The screen closes while its connection and the recorder still exist; the workstation goes
    // last.
    m_screen.reset();
    m_messages.reset();
    Clock::reset();
    currentUser() = {};
    m_workstation.reset();
}

void tst_frmLabExtra::aVisitLoadsAtTwelveCharacters()
{
    QCOMPARE(m_screen->windowTitle(), u"Laboratory Extra"_s);
    QVERIFY(!get<QPushButton>("cmdSave")->isEnabled());
    auto *mr = get<QLineEdit>("txtMRNo");
    // Eleven characters load nothing. The twelfth starts the load by itself, without a button or
    // Return.
    mr->setText(m_ayesha.mrNumber.left(11));
    QVERIFY(get<QLabel>("lblVisit")->text().isEmpty());
    mr->setText(m_ayesha.mrNumber);
    QCOMPARE(get<QLabel>("lblVisit")->text(),
        u"Name: AYESHA,  Age: 30, Dep: Radiology, Date: 13-Dec-2026"_s);
    // A finding not yet written is shown as a single dot.
    for (const char *box : {"txtUltrasound", "txtXray", "txtECG", "txtCTScan", "txtMRI"})
        QCOMPARE(get<QPlainTextEdit>(box)->toPlainText(), u"."_s);
    QVERIFY(get<QPushButton>("cmdSave")->isEnabled());
    m_screen->showTab(4);
    QCOMPARE(get<QTabWidget>("tabExtra")->tabText(4), u"MRI Impression"_s);
}

void tst_frmLabExtra::findingsAreTypedAndSaved()
{
    m_screen->setMrNumber(m_ayesha.mrNumber);
    auto *xray = get<QPlainTextEdit>("txtXray");
    xray->setFocus();
    // Selecting the text first makes the typing replace the dot instead of adding to it.
    xray->selectAll();
    // The quotes in the text must reach the database unchanged.
    QTest::keyClicks(xray, u"No fracture. Joint space 'normal'."_s);
    get<QPushButton>("cmdSave")->click();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Information);
    QCOMPARE(m_messages->shown[0].title, u"Save"_s);
    QCOMPARE(m_messages->shown[0].text, u"Record Saved."_s);
    // The boxes left alone are stored with the dot they showed.
    QCOMPARE(findings(m_ayesha.mrNumber), u".|No fracture. Joint space 'normal'.|.|.|."_s);
}

void tst_frmLabExtra::clearThenSaveWritesNoDotsOverFindings()
{
    db().exec(u"UPDATE PHistory SET Xray = 'Fracture', MRI = 'Disc bulge' WHERE PRNo = ?"_s,
        {m_ayesha.mrNumber});
    m_screen->setMrNumber(m_ayesha.mrNumber);
    QCOMPARE(get<QPlainTextEdit>("txtXray")->toPlainText(), u"Fracture"_s);
    // Clear empties the boxes but keeps the MR number, so Save still has a visit to write to.
    get<QPushButton>("cmdClear")->click();
    QVERIFY(get<QPlainTextEdit>("txtXray")->toPlainText().isEmpty());
    QCOMPARE(get<QLineEdit>("txtMRNo")->text(), m_ayesha.mrNumber);
    get<QPushButton>("cmdSave")->click();
    QCOMPARE(m_messages->shown.last().text, u"Record Saved."_s);
    // The emptied boxes didn't overwrite Fracture or Disc bulge. Only the findings that had no
    // text became dots.
    QCOMPARE(findings(m_ayesha.mrNumber), u".|Fracture|.|.|Disc bulge"_s);
    // The boxes show what is stored; what is typed over it is saved.
    QCOMPARE(get<QPlainTextEdit>("txtECG")->toPlainText(), u"."_s);
    auto *ecg = get<QPlainTextEdit>("txtECG");
    ecg->setFocus();
    ecg->selectAll();
    QTest::keyClicks(ecg, u"Sinus rhythm"_s);
    get<QPushButton>("cmdSave")->click();
    QCOMPARE(findings(m_ayesha.mrNumber), u".|Fracture|Sinus rhythm|.|Disc bulge"_s);
}

void tst_frmLabExtra::aFailedLoadLeavesNothingToSave()
{
    m_screen->setMrNumber(m_ayesha.mrNumber);
    // This text stays unsaved. It must not end up in either visit once the next load fails.
    QTest::keyClicks(get<QPlainTextEdit>("txtXray"), u"typed for Ayesha"_s);
    // Bilal's visit names a department that is gone: it does not load.
    db().exec(u"UPDATE PHistory SET DepID = 9 WHERE PRNo = ?"_s, {m_bilal.mrNumber});
    m_screen->setMrNumber(m_bilal.mrNumber);
    // The label holds a single space after a failed load, not an empty string.
    QCOMPARE(get<QLabel>("lblVisit")->text(), u" "_s);
    QVERIFY(get<QPlainTextEdit>("txtXray")->toPlainText().isEmpty());
    QVERIFY(!get<QPushButton>("cmdSave")->isEnabled());
    QVERIFY(!get<QPushButton>("cmdAddImage")->isEnabled());
    // Clicking a disabled button does nothing in Qt, so this shows that no save gets through.
    get<QPushButton>("cmdSave")->click();
    // Two leading bars mean that Ultrasound and Xray are still empty: neither the typed text nor a
    // dot was written.
    QVERIFY(findings(m_ayesha.mrNumber).startsWith(u"||"_s));
    QVERIFY(findings(m_bilal.mrNumber).startsWith(u"||"_s));
}

void tst_frmLabExtra::savingAnUnknownVisitSaysSo()
{
    m_screen->setMrNumber(m_ayesha.mrNumber);
    // The visit is deleted at reception meanwhile.
    db().exec(u"DELETE FROM PHistory WHERE PRNo = ?"_s, {m_ayesha.mrNumber});
    QTest::keyClicks(get<QPlainTextEdit>("txtXray"), u"late"_s);
    get<QPushButton>("cmdSave")->click();
    // Exactly one message, so the failure isn't followed by Record Saved.
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Critical);
    QCOMPARE(m_messages->shown[0].title, u"Search"_s);
    QCOMPARE(m_messages->shown[0].text,
        u"Record with PRNO: %1 does not exist."_s.arg(m_ayesha.mrNumber));
}

void tst_frmLabExtra::theSearchTakesAVisit()
{
    // The list shows visits that have a Lab row. Bilal gets one and Ayesha doesn't, so one row is
    // expected.
    db().exec(u"INSERT INTO Lab (InvNo, PRNo) VALUES (1, ?)"_s, {m_bilal.mrNumber});
    get<QPushButton>("cmdSearch")->click();
    QVERIFY(get<QFrame>("fraSearch")->isVisible());
    auto *list = get<QTableWidget>("grdSearch");
    QCOMPARE(list->rowCount(), 1);
    QTest::keyClicks(get<QLineEdit>("txtSearchName"), u"AY"_s);
    // AY fits Ayesha's name, but she isn't in the list, and it doesn't fit Bilal. The list narrows
    // while typing.
    QCOMPARE(list->rowCount(), 0);
    get<QLineEdit>("txtSearchName")->clear();
    QCOMPARE(list->rowCount(), 1);
    list->setFocus();
    // Return takes the row, closes the search and loads the visit, just as typing its number
    // would.
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(!get<QFrame>("fraSearch")->isVisible());
    QCOMPARE(get<QLineEdit>("txtMRNo")->text(), m_bilal.mrNumber);
    QVERIFY(get<QLabel>("lblVisit")->text().startsWith(u"Name: BILAL"_s));
}

void tst_frmLabExtra::picturesAreAddedShownAndDeleted()
{
    m_screen->setMrNumber(m_ayesha.mrNumber);
    m_screen->showTab(5);
    // The number the next picture will get. It moves to 2 once the first is stored.
    QCOMPARE(get<QLabel>("lblSNO")->text(), u"1"_s);
    QString chosen = jpegFile(u"sheet.jpg"_s, 120, 80);
    // The lambda captures the path by reference, so assigning to chosen later changes what the
    // next dialog returns.
    m_screen->setFileChooser([&] { return chosen; });
    get<QPushButton>("cmdAddImage")->click();
    QVERIFY(m_messages->shown.isEmpty());
    auto *images = get<QTableWidget>("grdImages");
    QCOMPARE(images->rowCount(), 1);
    QCOMPARE(images->item(0, 3)->text(), u"Test Sheet Iamge"_s);
    QVERIFY(!get<QLabel>("imgPicture")->pixmap().isNull());
    QCOMPARE(get<QLabel>("lblSNO")->text(), u"2"_s);

    // An empty file is named and nothing is stored; a cancelled dialog says nothing.
    QFile empty(m_files.filePath(u"empty.jpg"_s));
    // Opening for writing and closing at once leaves a file of zero bytes.
    empty.open(QIODevice::WriteOnly);
    empty.close();
    chosen = empty.fileName();
    get<QPushButton>("cmdAddImage")->click();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Test Image"_s);
    QCOMPARE(m_messages->shown[0].text, u"The file empty.jpg is empty. Nothing was stored."_s);
    // An empty path stands for a cancelled dialog. The message count stays at 1, from the empty
    // file before.
    chosen.clear();
    get<QPushButton>("cmdAddImage")->click();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(images->rowCount(), 1);

    // A picture of the patient's other visit is listed unless "Show all" is ticked.
    db().exec(u"INSERT INTO TestImages (SNO, PID, PRNo, Description) VALUES (1, ?, ?, 'old')"_s,
        {m_ayesha.patientId, m_bilal.mrNumber});
    db().exec(
        u"UPDATE TestImages SET PID = ? WHERE PRNo = ?"_s, {m_ayesha.patientId, m_bilal.mrNumber});
    get<QCheckBox>("chkShowAll")->click();
    QCOMPARE(images->rowCount(), 1);
    get<QCheckBox>("chkShowAll")->click();
    QCOMPARE(images->rowCount(), 2);

    // Deleting the other visit's row deletes that visit's picture 1 only.
    int other = images->item(0, 2)->text() == m_bilal.mrNumber ? 0 : 1;
    images->setCurrentCell(other, 0);
    // The answer has to be ready before the click, because deleting asks first.
    m_messages->answers = {Messages::Answer::Yes};
    get<QPushButton>("cmdDeleteImage")->click();
    QCOMPARE(m_messages->shown.last().title, u"Delete"_s);
    QCOMPARE(m_messages->shown.last().text, u"Do you want to delete the selected test?"_s);
    // Both pictures have SNO 1, so deleting by number alone would have removed Ayesha's as well.
    QCOMPARE(queryRows(db(), u"SELECT SNO, PRNo FROM TestImages"_s),
        QStringList {u"1|"_s + m_ayesha.mrNumber});
}

void tst_frmLabExtra::rightsLockTheBoxesAndCommands()
{
    currentUser().rights.set(LaboratorySection, Flag::RM, false); // ECG
    currentUser().rights.set(LaboratorySection, Flag::Rdlt, false);
    get<QPushButton>("cmdClear")->click(); // the rights are applied again
    m_screen->setMrNumber(m_ayesha.mrNumber);
    // A missing right makes the box read-only, so the finding can still be read. The X-ray box has
    // a right of its own and stays open.
    QVERIFY(get<QPlainTextEdit>("txtECG")->isReadOnly());
    QVERIFY(!get<QPlainTextEdit>("txtXray")->isReadOnly());
    // Losing the delete right locks this button alone; adding and printing go by other rights.
    QVERIFY(!get<QPushButton>("cmdDeleteImage")->isEnabled());
    QVERIFY(get<QPushButton>("cmdAddImage")->isEnabled());
    QVERIFY(get<QPushButton>("cmdPrintImage")->isEnabled());
}

QTEST_MAIN(tst_frmLabExtra)
#include "tst_frmLabExtra.moc"
