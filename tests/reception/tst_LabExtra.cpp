// Findings and test pictures of a visit's special diagnostics, on the engine of this run.
#include "Clock.h"
#include "DataHelpers.h"
#include "Golden.h"
#include "LabExtra.h"
#include "MasterData.h"
#include "Registration.h"
#include "Rights.h"
#include "Schema.h"
#include "TestDatabase.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

namespace {

// Builds a test picture in memory. The red block covers the left half of the top quarter: in a
// 3000 x 1500 picture that is x below 1500 and y below 375. It is placed off centre both ways, so
// a picture that was turned can be told from one that was not.
QByteArray jpeg(int width, int height, int quality = 80)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < width / 2; ++x)
        for (int y = 0; y < height / 4; ++y)
            image.setPixel(x, y, qRgb(200, 30, 30)); // a red corner shows which way is up
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

// The same picture with an orientation tag: 6 is "turn 90 degrees clockwise to show".
QByteArray withOrientation(QByteArray bytes, quint16 orientation)
{
    // Only the orientation value varies, and it is cut to one byte, so it must stay small. The
    // pixels are not touched: a reader that ignores the tag shows the picture unturned.
    const char tiff[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0,
        char(orientation), 0, 0, 0, 0, 0, 0};
    QByteArray app1("\xFF\xE1", 2);
    // A JPEG segment length counts its own two bytes but not the marker before it, hence 2, plus 6
    // for the header and then the block. It is written high byte first.
    const int length = 2 + 6 + int(sizeof(tiff));
    app1 += char(length >> 8);
    app1 += char(length & 0xFF);
    // The length is given because the text contains zero bytes; without it QByteArray would stop
    // at the first one.
    app1 += QByteArray("Exif\0\0", 6);
    app1 += QByteArray(tiff, sizeof(tiff));
    // Position 2 is just behind the two-byte marker that must open every JPEG file.
    bytes.insert(2, app1);
    return bytes;
}

} // namespace

// Each test and each data row starts from a new database with one registered visit, m_visit, and
// m_lab working as XRAY-ROOM. Tests about other rooms open a second connection and a second
// LabExtra under another name. Findings are saved by comparing three states: what the screen
// loaded, what was typed and what the row holds now. That is why a FindingTexts has to be loaded
// before each save. Pictures go through preparePicture first and are then stored under patient,
// visit and number.
class tst_LabExtra : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aVisitLoadsWithDotsForEmptyFindings();
    void aVisitWithoutItsDepartmentDoesNotLoad();
    void theSearchReadsTheLatest200VisitsWithAnInvoice();
    void allFiveEmptyStoreDots();
    void twoRoomsSavingDifferentFindingsKeepBoth();
    void aFindingSavedElsewhereIsNotOverwritten();
    void findingsLeftAloneAreNotWritten();
    void findingsNeedTheirRights_data();
    void findingsNeedTheirRights();
    void pictureFiles_data();
    void pictureFiles();
    void aPictureIsTurnedUpright();
    void picturesAreNumberedPerVisit();
    void twoWorkstationsAddingGetTwoNumbers();
    void aPictureAbove255Shows();
    void deletingAPictureLeavesTheOtherVisitsOne();
    void deletingTheVisitTakesItsPictures();
    void thePrintout();

private:
    Database &db() { return m_test->db(); }
    // Registers a visit and reads it back, so the result carries the serial, patient and MR number
    // given by the database. With patient 0 a new patient is created; any other value adds a visit
    // to that patient.
    Visit saveVisit(const QString &name, qint64 patient = 0)
    {
        Registration reg(db(), u"WS1"_s);
        PatientDetails p;
        p.name = name;
        VisitDetails v;
        v.date = m_today;
        v.departmentId = 1;
        v.consultantId = 1;
        v.age = u"41"_s;
        // The optional stays empty for a new patient, and that is how saveNewVisit tells the two
        // cases apart.
        const SavedVisit saved =
            reg.saveNewVisit(patient > 0 ? std::optional<qint64>(patient) : std::nullopt, p, v, 7);
        return *reg.loadVisit(saved.serial, 0);
    }
    // Writes a file into the test's temporary folder and returns its path. The QFile closes when
    // the function ends, so the bytes are on disk before the caller opens the path. A second file
    // with the same name replaces the first.
    QString file(const QString &name, const QByteArray &bytes)
    {
        QFile f(m_files.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    // Reads the findings as they are now. The result is dereferenced unchecked, so the visit must
    // be one that loads, which needs an existing department.
    FindingTexts stored(const QString &mr) { return m_lab->loadVisit(mr)->findings; }
    // Builds what a user typed. Findings that are not listed keep their initial value, which
    // saveFindings takes as "not typed"; an empty text that is listed counts as typed.
    static FindingTexts typed(std::initializer_list<std::pair<Finding, QString>> texts)
    {
        FindingTexts result;
        for (const auto &[finding, text] : texts)
            result[size_t(finding)] = text;
        return result;
    }

    // Declared before m_lab so that the database outlives the object that uses it.
    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<LabExtra> m_lab;
    // Created once and kept for all tests of the run; the folder is removed together with the test
    // object.
    QTemporaryDir m_files;
    Visit m_visit;
    const QDate m_today {2026, 12, 13};
};

void tst_LabExtra::init()
{
    Clock::setFixed(QDateTime(m_today, QTime(11, 0)));
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, m_today});
    saveDepartment(db(), {1, u"Radiology"_s}, SaveAs::New);
    saveConsultant(db(), {1, u"DR SAIMA"_s, 1, u"Radiologist"_s, {}, {}, 500, true}, SaveAs::New);
    // The visit exists before any test body runs, so tests that count rows in PHistory must
    // include it.
    m_visit = saveVisit(u"AYESHA"_s);
    m_lab = std::make_unique<LabExtra>(db(), u"XRAY-ROOM"_s);
    currentUser() = {};
    // One flag for saving, one for deleting, one for printing and one for each of the five
    // findings. The tests on rights take away single flags from this full set.
    for (Flag flag :
        {Flag::RSav, Flag::Rdlt, Flag::RRPt, Flag::RI, Flag::RJ, Flag::RK, Flag::RL, Flag::RM})
        currentUser().rights.set(LaboratorySection, flag, true);
}

// User and clock are shared by the whole program and would otherwise carry over into the next
// test.
void tst_LabExtra::cleanup()
{
    m_lab.reset();
    m_test.reset();
    currentUser() = {};
    Clock::reset();
}

void tst_LabExtra::aVisitLoadsWithDotsForEmptyFindings()
{
    // Written straight into the table, so the other four columns stay NULL as on a visit nobody
    // has examined.
    db().exec(u"UPDATE PHistory SET Xray = 'Chest clear' WHERE PRNo = ?"_s, {m_visit.mrNumber});
    const auto visit = m_lab->loadVisit(m_visit.mrNumber);
    QVERIFY(visit);
    QCOMPARE(visit->patientId, m_visit.patientId);
    QCOMPARE(visit->line, u"Name: AYESHA,  Age: 41, Dep: Radiology, Date: 13-Dec-2026"_s);
    QStringList shown;
    for (const auto &finding : visit->findings)
        shown << LabExtra::shown(finding);
    // The X-ray is the second finding, so its text is second here. The NULL columns show as dots.
    QCOMPARE(shown, (QStringList {u"."_s, u"Chest clear"_s, u"."_s, u"."_s, u"."_s}));
    // An unknown MR number gives an empty result, not an exception.
    QVERIFY(!m_lab->loadVisit(u"202612-99999"_s));
}

// A visit whose department is gone cannot be loaded but still exists. visitExists lets a caller
// tell this case from a wrong number.
void tst_LabExtra::aVisitWithoutItsDepartmentDoesNotLoad()
{
    db().exec(u"UPDATE PHistory SET DepID = 9 WHERE PRNo = ?"_s, {m_visit.mrNumber});
    QVERIFY(!m_lab->loadVisit(m_visit.mrNumber));
    QVERIFY(m_lab->visitExists(m_visit.mrNumber));
}

void tst_LabExtra::theSearchReadsTheLatest200VisitsWithAnInvoice()
{
    // The first visit has two invoices; 200 more visits follow, the newest two with one.
    db().exec(u"INSERT INTO Lab (InvNo, PRNo) VALUES (1, ?), (2, ?)"_s,
        {m_visit.mrNumber, m_visit.mrNumber});
    // One row per invoice: a single visit with two invoices appears twice.
    QCOMPARE(m_lab->recentVisits().size(), 2);
    QList<Visit> later;
    // Visits 1 to 197 belong to the patient of visit 0. The test for i == 0 comes first, so
    // later[0] is not read while the list is still empty. Even numbers are ZAINAB and odd ones
    // BILAL 100%, which makes the newest visit, 199, a BILAL and 198 a ZAINAB.
    for (int i = 0; i < 200; ++i)
        later << saveVisit(
            i % 2 ? u"BILAL 100%"_s : u"ZAINAB"_s, i == 0 || i >= 198 ? 0 : later[0].patientId);
    db().exec(u"INSERT INTO Lab (InvNo, PRNo) VALUES (3, ?), (4, ?)"_s,
        {later[198].mrNumber, later[199].mrNumber});
    QStringList found;
    for (const RecentVisit &v : m_lab->recentVisits())
        found << v.mrNumber + u'|' + QString::number(v.invoice);
    // Newest visit first. The 200 newer visits push the first one out of the range, so its
    // invoices 1 and 2 are gone although they still exist.
    QCOMPARE(found, (QStringList {later[199].mrNumber + u"|4"_s, later[198].mrNumber + u"|3"_s}));
    // Many visits carry this name, but only number 199 has an invoice, so one row is found. Lower
    // case matches as well.
    QCOMPARE(m_lab->recentVisits(u"bil"_s).size(), 1);
    QCOMPARE(m_lab->recentVisits(u"BILAL 100%"_s).size(), 1);
    // As a wildcard the underscore would match the first 0 of "BILAL 100%". No result means that
    // it is taken literally.
    QCOMPARE(m_lab->recentVisits(u"BILAL 1_0"_s).size(), 0);
    // The name narrows down the latest 200 visits and does not reach past them: AYESHA has two
    // invoices but is the 201st visit from the end.
    QCOMPARE(m_lab->recentVisits(u"AYESHA"_s).size(), 0);
}

void tst_LabExtra::allFiveEmptyStoreDots()
{
    const FindingTexts loaded = stored(m_visit.mrNumber);
    // All five are typed but empty or blank. A text of spaces counts as empty, so each column gets
    // a dot, and the row records the workstation that saved.
    m_lab->saveFindings(m_visit.mrNumber, loaded,
        typed({{Finding::Ultrasound, u""_s}, {Finding::Xray, u"  "_s}, {Finding::Ecg, u""_s},
            {Finding::CtScan, u""_s}, {Finding::Mri, u""_s}}));
    QCOMPARE(queryRows(db(),
                 u"SELECT Ultrasound, Xray, ECG, CTScan, MRI, FindingsBy FROM "
                 "PHistory WHERE PRNo = ?"_s,
                 {m_visit.mrNumber}),
        QStringList {u".|.|.|.|.|XRAY-ROOM"_s});
}

void tst_LabExtra::twoRoomsSavingDifferentFindingsKeepBoth()
{
    auto other = m_test->connectAgain();
    // Uses its own connection, as a second computer would.
    LabExtra ecgRoom(*other, u"ECG-ROOM"_s);
    const FindingTexts loadedHere = stored(m_visit.mrNumber);
    const FindingTexts loadedThere = ecgRoom.loadVisit(m_visit.mrNumber)->findings;
    // Line break, semicolon, quotes and more than 300 characters: the text must come back
    // unchanged, neither cut nor broken by its quotes.
    const QString report =
        u"Lungs clear.\nNo effusion; heart size 'normal'."_s + QString(300, u'x');
    ecgRoom.saveFindings(m_visit.mrNumber, loadedThere, typed({{Finding::Ecg, u"Sinus rhythm"_s}}));
    // The row has changed since loadedHere was read, yet this save is accepted. The check is made
    // per finding, and nobody else wrote an X-ray text.
    m_lab->saveFindings(m_visit.mrNumber, loadedHere, typed({{Finding::Xray, report}}));
    const FindingTexts now = stored(m_visit.mrNumber);
    QCOMPARE(now[size_t(Finding::Ecg)], u"Sinus rhythm"_s);
    QCOMPARE(now[size_t(Finding::Xray)], report); // stored whole
    QCOMPARE(now[size_t(Finding::Mri)], u"."_s);
}

void tst_LabExtra::aFindingSavedElsewhereIsNotOverwritten()
{
    auto other = m_test->connectAgain();
    LabExtra room(*other, u"US-ROOM"_s);
    // Both rooms start from this same state, in which no ultrasound has been written.
    const FindingTexts loaded = stored(m_visit.mrNumber);
    room.saveFindings(m_visit.mrNumber, loaded, typed({{Finding::Ultrasound, u"Liver normal"_s}}));
    try {
        // The ultrasound conflicts and the MRI does not, but both are typed, to show that a
        // conflict stops the whole save.
        m_lab->saveFindings(m_visit.mrNumber, loaded,
            typed({{Finding::Ultrasound, u"Gall stones"_s}, {Finding::Mri, u"Disc bulge"_s}}));
        QFAIL("saved");
    } catch (const FindingsChangedElsewhere &changed) {
        QCOMPARE(changed.title(), u"Changed"_s);
        // The room in the text is the one that saved last, taken from what the other save recorded
        // on the visit.
        QCOMPARE(changed.text(),
            u"These findings were changed at US-ROOM after you loaded them. Nothing was saved. "
            "Do you want to load the visit again?"_s);
    }
    const FindingTexts now = stored(m_visit.mrNumber);
    QCOMPARE(now[size_t(Finding::Ultrasound)], u"Liver normal"_s);
    // Still a dot and not "Disc bulge", so the finding without a conflict was not written either.
    QCOMPARE(now[size_t(Finding::Mri)], u"."_s);
}

void tst_LabExtra::findingsLeftAloneAreNotWritten()
{
    db().exec(u"UPDATE PHistory SET Xray = 'Fracture', ECG = 'Normal' WHERE PRNo = ?"_s,
        {m_visit.mrNumber});
    // Loaded between the two updates, so the ECG held here is already out of date when it is saved
    // below.
    const FindingTexts loaded = stored(m_visit.mrNumber);
    db().exec(
        u"UPDATE PHistory SET ECG = 'Written meanwhile' WHERE PRNo = ?"_s, {m_visit.mrNumber});
    // Nothing typed (a cleared screen saved): only the NULL columns get their dot.
    m_lab->saveFindings(m_visit.mrNumber, loaded, FindingTexts {});
    // The ECG differs from what was loaded, but nobody typed one, so there is no conflict and the
    // newer text stays. The three NULL columns get dots, and the X-ray is left alone.
    QCOMPARE(queryRows(db(),
                 u"SELECT Ultrasound, Xray, ECG, CTScan, MRI FROM PHistory WHERE "
                 "PRNo = ?"_s,
                 {m_visit.mrNumber}),
        QStringList {u".|Fracture|Written meanwhile|.|."_s});
    // Saving again with nothing to write writes nothing, not even who saved.
    db().exec(u"UPDATE PHistory SET FindingsBy = NULL WHERE PRNo = ?"_s, {m_visit.mrNumber});
    // All columns are filled by now, so there is no dot left to write and FindingsBy must stay
    // empty.
    m_lab->saveFindings(m_visit.mrNumber, stored(m_visit.mrNumber), FindingTexts {});
    // The test for NULL is made in SQL and comes back as 1 or 0, so NULL cannot be confused with
    // an empty text.
    QCOMPARE(queryRows(db(),
                 u"SELECT CASE WHEN FindingsBy IS NULL THEN 1 ELSE 0 END FROM PHistory WHERE "
                 "PRNo = ?"_s,
                 {m_visit.mrNumber})
                 .first()
                 .toInt(),
        1);
}

void tst_LabExtra::findingsNeedTheirRights_data()
{
    QTest::addColumn<int>("finding");
    QTest::addColumn<int>("flag");
    QTest::newRow("Ultra Sound") << int(Finding::Ultrasound) << int(Flag::RI);
    QTest::newRow("X-RAY") << int(Finding::Xray) << int(Flag::RJ);
    // The flags do not run alongside the findings: ECG needs RM, while CT Scan and MRI need RK and
    // RL. Keep the pairs explicit.
    QTest::newRow("ECG is the last flag") << int(Finding::Ecg) << int(Flag::RM);
    QTest::newRow("CT Scan") << int(Finding::CtScan) << int(Flag::RK);
    QTest::newRow("MRI") << int(Finding::Mri) << int(Flag::RL);
    // -1 stands for no particular finding: all five finding rights stay, and the missing RSav
    // alone must stop the save.
    QTest::newRow("Patient Registration") << -1 << int(Flag::RSav);
}

void tst_LabExtra::findingsNeedTheirRights()
{
    QFETCH(int, finding);
    QFETCH(int, flag);
    currentUser().rights.set(LaboratorySection, Flag(flag), false);
    FindingTexts text;
    // The row with -1 types into the first finding, whose own right is still granted.
    text[size_t(finding < 0 ? 0 : finding)] = u"typed"_s;
    QVERIFY_THROWS_EXCEPTION(
        CommandRefused, m_lab->saveFindings(m_visit.mrNumber, stored(m_visit.mrNumber), text));
    // The single visit still has NULL in all five columns, so a refused save does not even fill in
    // the dots.
    QCOMPARE(queryRows(db(),
                 u"SELECT COUNT(*) FROM PHistory WHERE Ultrasound IS NULL AND "
                 "Xray IS NULL AND ECG IS NULL AND CTScan IS NULL AND MRI IS NULL"_s),
        QStringList {u"1"_s});
    // The other findings are written by those who have their rights.
    for (int other = 0; other < FindingCount && finding >= 0; ++other) {
        // The loop is skipped for the row with -1, since without RSav no finding can be saved.
        if (other == finding)
            continue;
        FindingTexts one;
        one[size_t(other)] = u"ok"_s;
        // The findings are read again before each save, because the save before it has changed the
        // row.
        m_lab->saveFindings(m_visit.mrNumber, stored(m_visit.mrNumber), one);
    }
}

void tst_LabExtra::pictureFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QSize>("stored"); // invalid: the file's own bytes
    // The capital extension is accepted, and a picture within the size limit is stored without
    // encoding it again.
    QTest::newRow("small, byte for byte") << u"sheet.JPG"_s << jpeg(64, 48) << QString() << QSize();
    // The longer side is brought down to 2000 and the shape is kept: 3000 x 1500 becomes 2000 x
    // 1000.
    QTest::newRow("large, scaled")
        << u"photo.jpeg"_s << jpeg(3000, 1500) << QString() << QSize(2000, 1000);
    {
        // A phone's 48-megapixel photo (grey, to keep the test's own memory small).
        QImage photo(8000, 6000, QImage::Format_Grayscale8);
        // One byte per pixel makes this 48 million bytes, a quarter of what a 32-bit image needs.
        // The longer side shrinks from 8000 to 2000, so 6000 becomes 1500.
        photo.fill(128);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "JPEG", 70);
        QTest::newRow("48 megapixels, scaled")
            << u"camera.jpg"_s << bytes << QString() << QSize(2000, 1500);
    }
    QTest::newRow("empty") << u"empty.jpg"_s << QByteArray() << PictureEmptyText.arg(u"empty.jpg"_s)
                           << QSize();
    // The extension is right but the content cannot be decoded, so the name alone is not enough.
    QTest::newRow("not a picture") << u"notes.jpg"_s << QByteArray("Dear doctor, ...")
                                   << PictureUnreadableText.arg(u"notes.jpg"_s) << QSize();
    // The content is a valid JPEG, so this refusal comes from the file's name.
    QTest::newRow("another kind of file")
        << u"scan.png"_s << jpeg(10, 10) << PictureNotJpegText.arg(u"scan.png"_s) << QSize();
    // One byte over the limit. The content is no picture either, yet the size is what gets
    // reported, so that check takes precedence over decoding.
    QTest::newRow("over 20 MB") << u"huge.jpg"_s << QByteArray(20 * 1024 * 1024 + 1, 'x')
                                << PictureTooLargeText.arg(u"huge.jpg"_s) << QSize();
}

void tst_LabExtra::pictureFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refusal);
    QFETCH(QSize, stored);
    // Refusals come back as text in the result and are not thrown.
    const PreparedPicture picture = LabExtra::preparePicture(file(name, bytes));
    QCOMPARE(picture.refusal, refusal);
    if (!refusal.isEmpty()) {
        // A refused file hands over no bytes, so a caller cannot store it by mistake.
        QVERIFY(picture.bytes.isEmpty());
        return;
    }
    // Without an expected size the picture must be the file itself, byte for byte.
    if (!stored.isValid()) {
        QCOMPARE(picture.bytes, bytes);
        QVERIFY(!picture.scaled);
    } else {
        QVERIFY(picture.scaled);
        QCOMPARE(uprightPicture(picture.bytes).size(), stored);
    }
    // Stored and read back as they are.
    const qint64 number = m_lab->addImage(m_visit.patientId, m_visit.mrNumber, {}, picture.bytes);
    QCOMPARE(m_lab->imageBytes(m_visit.patientId, m_visit.mrNumber, number), picture.bytes);
    QCOMPARE(queryRows(db(), u"SELECT Description, FileLength FROM TestImages"_s),
        QStringList {u"Test Sheet Iamge|"_s + QString::number(picture.bytes.size())});
}

// A large picture is turned while it is scaled: 3000 x 1500 with tag 6 becomes 1500 x 3000 and
// then 1000 x 2000. uprightPicture also obeys tags, so a tag left on the turned picture would turn
// it twice and the size would not match.
void tst_LabExtra::aPictureIsTurnedUpright()
{
    const PreparedPicture picture =
        LabExtra::preparePicture(file(u"phone.jpg"_s, withOrientation(jpeg(3000, 1500), 6)));
    QVERIFY2(picture.refusal.isEmpty(), qPrintable(picture.refusal));
    const QImage upright = uprightPicture(picture.bytes);
    QCOMPARE(upright.size(), QSize(1000, 2000));
    // The red corner, top left before turning, is top right now.
    QVERIFY(qRed(upright.pixel(990, 10)) > 150 && qGreen(upright.pixel(990, 10)) < 100);
    // JPEG changes colours slightly, so the checks use wide limits: the red block has green near
    // 30, the white part near 255.
    QVERIFY(qGreen(upright.pixel(10, 10)) > 150);
    // A small one keeps its bytes and its tag; it is shown upright.
    const QByteArray small = withOrientation(jpeg(60, 40), 6);
    const PreparedPicture kept = LabExtra::preparePicture(file(u"small.jpg"_s, small));
    // Below the size limit nothing is encoded again, so the turn is left to whoever shows the
    // picture: 60 x 40 is displayed as 40 x 60.
    QCOMPARE(kept.bytes, small);
    QCOMPARE(uprightPicture(kept.bytes).size(), QSize(40, 60));
}

void tst_LabExtra::picturesAreNumberedPerVisit()
{
    // A second visit of the same patient, so the patient number alone cannot tell their pictures
    // apart.
    const Visit second = saveVisit(u"AYESHA"_s, m_visit.patientId);
    const QByteArray picture = jpeg(20, 20);
    for (int i = 0; i < 3; ++i)
        m_lab->addImage(m_visit.patientId, m_visit.mrNumber, u"Sheet %1"_s.arg(i + 1), picture);
    // Three pictures of the other visit do not count here: each visit starts at 1.
    QCOMPARE(m_lab->nextImageNumber(m_visit.patientId, second.mrNumber), 1);
    QCOMPARE(m_lab->addImage(m_visit.patientId, second.mrNumber, {}, picture), 1);
    QCOMPARE(m_lab->addImage(m_visit.patientId, second.mrNumber, {}, picture), 2);
    QCOMPARE(m_lab->nextImageNumber(m_visit.patientId, m_visit.mrNumber), 4);
    // Number, last five characters of the MR number and description make the rows short enough to
    // compare.
    auto rows = [](const QList<TestImage> &images) {
        QStringList r;
        for (const TestImage &i : images)
            r << QString::number(i.number) + u'|' + i.mrNumber.right(5) + u'|' + i.description;
        return r;
    };
    const QString a = m_visit.mrNumber.right(5);
    const QString b = second.mrNumber.right(5);
    // With true only this visit's pictures are listed.
    QCOMPARE(rows(m_lab->images(m_visit.patientId, second.mrNumber, true)),
        (QStringList {u"1|"_s + b + u"|Test Sheet Iamge"_s, u"2|"_s + b + u"|Test Sheet Iamge"_s}));
    // With false all visits of the patient are listed, ordered by number and then by visit, so
    // equal numbers stand side by side.
    QCOMPARE(rows(m_lab->images(m_visit.patientId, second.mrNumber, false)),
        (QStringList {u"1|"_s + a + u"|Sheet 1"_s, u"1|"_s + b + u"|Test Sheet Iamge"_s,
            u"2|"_s + a + u"|Sheet 2"_s, u"2|"_s + b + u"|Test Sheet Iamge"_s,
            u"3|"_s + a + u"|Sheet 3"_s}));
    // The numbers are unique per visit of a patient.
    QVERIFY_THROWS_EXCEPTION(DbError,
        db().exec(u"INSERT INTO TestImages (SNO, PID, PRNo) VALUES (1, ?, ?)"_s,
            {m_visit.patientId, m_visit.mrNumber}));
}

void tst_LabExtra::twoWorkstationsAddingGetTwoNumbers()
{
    auto other = m_test->connectAgain();
    LabExtra second(*other, u"WARD"_s);
    const QByteArray picture = jpeg(20, 20);
    // Both screens showed number 1 as the next one.
    QCOMPARE(m_lab->nextImageNumber(m_visit.patientId, m_visit.mrNumber), 1);
    QCOMPARE(second.nextImageNumber(m_visit.patientId, m_visit.mrNumber), 1);
    // The number shown beforehand is only a forecast. addImage finds the number when it stores and
    // returns the one used, so the second caller gets 2 and should go by the returned value.
    QCOMPARE(second.addImage(m_visit.patientId, m_visit.mrNumber, {}, picture), 1);
    QCOMPARE(m_lab->addImage(m_visit.patientId, m_visit.mrNumber, {}, picture), 2);
}

// Number 256 does not fit in one byte and would wrap to 0 there. The row is inserted directly,
// which saves adding 255 pictures first; reading it and counting on to 257 must both work.
void tst_LabExtra::aPictureAbove255Shows()
{
    const QByteArray picture = jpeg(30, 20);
    db().exec(u"INSERT INTO TestImages (SNO, PID, PRNo, Description, FileLength, TImage) VALUES "
              "(256, ?, ?, 'late', ?, ?)"_s,
        {m_visit.patientId, m_visit.mrNumber, qint64(picture.size()), picture});
    QCOMPARE(m_lab->imageBytes(m_visit.patientId, m_visit.mrNumber, 256), picture);
    QCOMPARE(uprightPicture(m_lab->imageBytes(m_visit.patientId, m_visit.mrNumber, 256)).size(),
        QSize(30, 20));
    QCOMPARE(m_lab->nextImageNumber(m_visit.patientId, m_visit.mrNumber), 257);
}

void tst_LabExtra::deletingAPictureLeavesTheOtherVisitsOne()
{
    const Visit second = saveVisit(u"AYESHA"_s, m_visit.patientId);
    const QByteArray picture = jpeg(20, 20);
    m_lab->addImage(m_visit.patientId, m_visit.mrNumber, {}, picture);
    m_lab->addImage(m_visit.patientId, second.mrNumber, {}, picture);
    // Both visits have a picture number 1 of the same patient, so a delete without the MR number
    // would remove both.
    m_lab->deleteImage(m_visit.patientId, m_visit.mrNumber, 1);
    QCOMPARE(queryRows(db(), u"SELECT SNO, PRNo FROM TestImages"_s),
        QStringList {u"1|"_s + second.mrNumber});
    currentUser().rights.set(LaboratorySection, Flag::Rdlt, false);
    QVERIFY_THROWS_EXCEPTION(
        CommandRefused, m_lab->deleteImage(m_visit.patientId, second.mrNumber, 1));
    // The refused delete left the remaining picture in place.
    QCOMPARE(CountRecords(db(), u"TestImages"_s, {}), 1);
}

void tst_LabExtra::deletingTheVisitTakesItsPictures()
{
    const Visit second = saveVisit(u"AYESHA"_s, m_visit.patientId);
    m_lab->addImage(m_visit.patientId, m_visit.mrNumber, {}, jpeg(20, 20));
    m_lab->addImage(m_visit.patientId, second.mrNumber, {}, jpeg(20, 20));
    // Deleted through Registration and not through LabExtra, so the pictures must go with the
    // visit itself. The same patient's other visit keeps its own.
    Registration(db(), u"WS1"_s).deleteVisit(m_visit.serial);
    QCOMPARE(queryRows(db(), u"SELECT PRNo FROM TestImages"_s), QStringList {second.mrNumber});
}

void tst_LabExtra::thePrintout()
{
    // Without a picture there is no layout, and nothing is thrown.
    QVERIFY(!m_lab->imageReport(m_visit.patientId, m_visit.mrNumber, 1));
    // The picture is tagged as turned, so the printout has to deal with the orientation as well.
    m_lab->addImage(m_visit.patientId, m_visit.mrNumber, {}, withOrientation(jpeg(80, 40), 6));
    const auto layout = m_lab->imageReport(m_visit.patientId, m_visit.mrNumber, 1);
    QVERIFY(layout);
    QCOMPARE(layout->title, u"Test Image"_s);
    compareWithGolden(*layout, u"rptTestImage.txt"_s);
    currentUser().rights.set(LaboratorySection, Flag::RRPt, false);
    // The picture exists now, so this exception comes from the missing print right.
    QVERIFY_THROWS_EXCEPTION(
        CommandRefused, m_lab->imageReport(m_visit.patientId, m_visit.mrNumber, 1));
}

// As the test class is defined in this .cpp file, its moc output has to be included after it.
QTEST_MAIN(tst_LabExtra)
#include "tst_LabExtra.moc"
