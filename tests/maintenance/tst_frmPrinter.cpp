// The "Printer" screen, driven offscreen, with the printers a test installs.
#include "DataHelpers.h"
#include "FakePrinters.h"
#include "MessageRecorder.h"
#include "Rights.h"
#include "TestDatabase.h"
#include "TestWorkstation.h"
#include "db/Connection.h"
#include "frmPrinter.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Drives the printer screen with a fake set of installed printers and compares its two lists:
// lstInstalled shows what the system offers, grdQueue the DefaultPrinter rows kept for this
// workstation. The screen fills both as it is built, so printers, rows and rights must be in place
// first. With no rows, opening adds the system default by itself; with rows, it leaves them as
// they are. In the grid, column 2 is the name, 3 the current mark and 5 the type.
class tst_frmPrinter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aFirstOpeningListsTheSystemDefault();
    void addingTwiceSaysSo();
    void settingTheDefaultColoursItsRowAndNamesIt();
    void copesWithNoPrinterAtAll();
    void openingKeepsTheWorkstationsOwnChoice();
    void aRowWithoutATypeShowsNone();
    void writingCommandsNeedThePrinterQueueRight_data();
    void writingCommandsNeedThePrinterQueueRight();

private:
    std::unique_ptr<TestWorkstation> m_workstation;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<FakePrinters> m_printers;
};

void tst_frmPrinter::init()
{
    // Rows inserted by the tests carry this same name in CompN, which ties them to this
    // workstation.
    m_workstation = std::make_unique<TestWorkstation>(u"lab-1"_s);
    m_workstation->openSharedConnection();
    m_messages = std::make_unique<MessageRecorder>();
    currentUser().rights = {};
    currentUser().rights.set(12, Flag::RC, true);
    m_printers =
        std::make_unique<FakePrinters>(QList<InstalledPrinter> {{u"POS-80"_s, FakePrinters::Roll80},
                                           {u"HP LaserJet"_s, FakePrinters::A4}},
            u"POS-80"_s);
}

void tst_frmPrinter::cleanup()
{
    m_printers.reset();
    m_messages.reset();
    m_workstation.reset();
}

void tst_frmPrinter::aFirstOpeningListsTheSystemDefault()
{
    frmPrinter screen;
    auto *installed = screen.findChild<QListWidget *>(u"lstInstalled"_s);
    auto *queue = screen.findChild<QTableWidget *>(u"grdQueue"_s);
    QCOMPARE(installed->count(), 2);
    QCOMPARE(installed->currentItem()->text(), u"POS-80"_s);
    // Two printers are installed, but only the default one is put in the queue.
    QCOMPARE(queue->rowCount(), 1);
    QCOMPARE(queue->item(0, 2)->text(), u"POS-80"_s);
    QCOMPARE(queue->item(0, 5)->text(), u"Thermal"_s);
    QCOMPARE(queue->item(0, 3)->text(), u"1"_s); // made current at once
    QCOMPARE(Session().CurrentPrinterName, u"POS-80"_s);
}

void tst_frmPrinter::addingTwiceSaysSo()
{
    frmPrinter screen;
    // Opening has already queued POS-80 and left it selected in the installed list, so this single
    // click is the second attempt to add it.
    QTest::mouseClick(screen.findChild<QPushButton *>(u"cmdAdd"_s), Qt::LeftButton);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Printer exist"_s);
    QCOMPARE(m_messages->shown[0].text, u"Selected printer already exist. Cannot add again"_s);
    QCOMPARE(screen.findChild<QTableWidget *>(u"grdQueue"_s)->rowCount(), 1);
}

void tst_frmPrinter::settingTheDefaultColoursItsRowAndNamesIt()
{
    frmPrinter screen;
    // The spy is attached after construction, so the count of 1 below covers only what follows,
    // not the choice made on opening.
    QSignalSpy changed(&screen, &frmPrinter::currentPrinterChanged);
    auto *installed = screen.findChild<QListWidget *>(u"lstInstalled"_s);
    auto *queue = screen.findChild<QTableWidget *>(u"grdQueue"_s);
    // Picks the laser printer, which is not queued yet. The click on cmdAdd appends it as queue
    // row 1, behind POS-80 in row 0.
    installed->setCurrentRow(1);
    QTest::mouseClick(screen.findChild<QPushButton *>(u"cmdAdd"_s), Qt::LeftButton);
    QCOMPARE(queue->rowCount(), 2);
    queue->selectRow(1);
    QTest::mouseClick(screen.findChild<QPushButton *>(u"cmdSetDefault"_s), Qt::LeftButton);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toString(), u"HP LaserJet"_s);
    QCOMPARE(queue->item(1, 2)->background().color(), QColor(95, 239, 215));
    // The row that was current must lose its brush altogether; a white background would fail here.
    QVERIFY(queue->item(0, 2)->background().style() == Qt::NoBrush);
    // The selection in the installed list moves along with the new default.
    QCOMPARE(installed->currentItem()->text(), u"HP LaserJet"_s);

    // Removing the current one makes the first remaining current.
    queue->selectRow(1);
    QTest::mouseClick(screen.findChild<QPushButton *>(u"cmdRemove"_s), Qt::LeftButton);
    QCOMPARE(queue->rowCount(), 1);
    // The session has to follow the removal, or it would go on naming a printer that is no longer
    // queued.
    QCOMPARE(Session().CurrentPrinterName, u"POS-80"_s);
}

void tst_frmPrinter::copesWithNoPrinterAtAll()
{
    // No system default is given either. The new fake is constructed before the assignment
    // destroys the old one, so for a moment both exist.
    m_printers = std::make_unique<FakePrinters>(QList<InstalledPrinter> {});
    frmPrinter screen;
    QCOMPARE(screen.findChild<QListWidget *>(u"lstInstalled"_s)->count(), 0);
    QCOMPARE(screen.findChild<QTableWidget *>(u"grdQueue"_s)->rowCount(), 0);
    // With nothing to remove, the click must be harmless and silent: no crash and no message.
    QTest::mouseClick(screen.findChild<QPushButton *>(u"cmdRemove"_s), Qt::LeftButton);
    QVERIFY(m_messages->shown.isEmpty());
}

void tst_frmPrinter::openingKeepsTheWorkstationsOwnChoice()
{
    // The laser printer was chosen here; the system's default is still the receipt printer.
    SharedConnection().exec(
        u"INSERT INTO DefaultPrinter (SNO, PrinterName, Def, CompN, Typ) "
        "VALUES (1, 'POS-80', 0, 'lab-1', 2), (2, 'HP LaserJet', 1, 'lab-1', 1)"_s);
    frmPrinter screen;
    // queryRows() joins the columns with "|", so "2|HP LaserJet|1" is the laser printer still
    // marked as default. Opening neither added a row nor moved the mark to POS-80.
    QCOMPARE(queryRows(SharedConnection(),
                 u"SELECT SNO, PrinterName, Def FROM DefaultPrinter ORDER BY SNO"_s),
        (QStringList {u"1|POS-80|0"_s, u"2|HP LaserJet|1"_s}));
    auto *queue = screen.findChild<QTableWidget *>(u"grdQueue"_s);
    QCOMPARE(queue->currentRow(), 1);
    QCOMPARE(queue->item(1, 2)->background().color(), QColor(95, 239, 215));
    QVERIFY(queue->item(0, 2)->background().style() == Qt::NoBrush);
}

void tst_frmPrinter::aRowWithoutATypeShowsNone()
{
    // Type 0 is a real type, Dot Matrix, and a null converted to a number would also be 0. The two
    // rows make sure that a missing type stays blank.
    SharedConnection().exec(u"INSERT INTO DefaultPrinter (SNO, PrinterName, Def, CompN, Typ) "
                            "VALUES (1, 'Old Printer', 1, 'lab-1', NULL), "
                            "(2, 'LQ-310', 0, 'lab-1', 0)"_s);
    frmPrinter screen;
    auto *queue = screen.findChild<QTableWidget *>(u"grdQueue"_s);
    // Neither printer is installed, yet both rows are listed: the queue is shown from the table,
    // not filtered by what the system offers.
    QCOMPARE(queue->rowCount(), 2);
    QCOMPARE(queue->item(0, 5)->text(), QString());
    QCOMPARE(queue->item(1, 5)->text(), u"Dot Matrix"_s);
}

// One row for each button that writes to the table; a new writing button belongs here too.
void tst_frmPrinter::writingCommandsNeedThePrinterQueueRight_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("add") << u"cmdAdd"_s;
    QTest::newRow("remove") << u"cmdRemove"_s;
    QTest::newRow("set selected as default") << u"cmdSetDefault"_s;
}

void tst_frmPrinter::writingCommandsNeedThePrinterQueueRight()
{
    QFETCH(QString, button);
    SharedConnection().exec(
        u"INSERT INTO DefaultPrinter (SNO, PrinterName, Def, CompN, Typ) "
        "VALUES (1, 'POS-80', 1, 'lab-1', 2), (2, 'Office Copier', 0, 'lab-1', 1)"_s);
    frmPrinter screen;
    // The selections are such that each button would change something if it were allowed: HP
    // LaserJet is not queued, so it could be added, and Office Copier is queued but not the
    // default, so it could be removed or made the default.
    screen.findChild<QListWidget *>(u"lstInstalled"_s)->setCurrentRow(1);
    screen.findChild<QTableWidget *>(u"grdQueue"_s)->selectRow(1);
    const QString query = u"SELECT SNO, PrinterName, Def FROM DefaultPrinter ORDER BY SNO"_s;
    // Read after the screen has opened, so that only the click can account for a difference.
    const QStringList before = queryRows(SharedConnection(), query);

    currentUser().rights = {};
    // A click on a disabled button would do nothing, so the message below shows that the button
    // was still enabled and the right was checked at the click.
    QTest::mouseClick(screen.findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Critical);
    QCOMPARE(m_messages->shown[0].title, u"User Rights"_s);
    QCOMPARE(m_messages->shown[0].text, u"Permission not granted."_s);
    // Comparing number, name and mark of every row catches an added row, a removed one and a moved
    // default alike.
    QCOMPARE(queryRows(SharedConnection(), query), before);
}

QTEST_MAIN(tst_frmPrinter)
#include "tst_frmPrinter.moc"
