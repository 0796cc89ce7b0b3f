/*
 * Keeps the five written findings of a visit in PHistory and the patient's test pictures in
 * TestImages. The findings read by loadVisit go back into saveFindings as the loaded copy, which
 * is how a change made in another room is noticed. A picture file passes through preparePicture,
 * whose bytes are what addImage is meant to store; imageReport takes stored bytes through
 * imageBytes and uprightPicture to the printed page. Picture numbers restart for each visit, so a
 * picture is identified by patient, MR number and number together.
 */
#include "LabExtra.h"

#include "ChargePostings.h"
#include "Clock.h"
#include "DataHelpers.h"
#include "Rights.h"
#include "db/NumberAllocator.h"
#include "db/Transaction.h"
#include "report/ReportLauncher.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLocale>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// Files above this size, 20,971,520 bytes, are refused before they are read into memory.
constexpr qint64 kMaxFileBytes = 20 * 1024 * 1024;
// A picture is stored byte for byte if it is within this size and its longer side is within
// kLongerSide pixels; beyond either limit it is encoded again.
constexpr qint64 kKeptBytes = 2 * 1024 * 1024;
constexpr int kLongerSide = 2000;

// The order here is shared with kFindingFlags, with the column lists of the queries in loadVisit
// and saveFindings, and with the values of Finding. Changing one alone would put a text under the
// wrong finding or check the wrong right. The names are joined into SQL text, so they have to stay
// plain column names.
const std::array<QString, FindingCount> kColumns {
    u"Ultrasound"_s, u"Xray"_s, u"ECG"_s, u"CTScan"_s, u"MRI"_s};

// The right of each finding, by its caption: ECG is the third tab but the last flag.
constexpr std::array<Flag, FindingCount> kFindingFlags {
    Flag::RI, Flag::RJ, Flag::RM, Flag::RK, Flag::RL};

// Keeps NULL apart from an empty text: NULL means the finding was never filled, which saveFindings
// later turns into ".".
std::optional<QString> stored(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

} // namespace

FindingsChangedElsewhere::FindingsChangedElsewhere(const QString &workstation)
    : CommandRefused(u"Changed"_s, FindingsChangedText.arg(workstation))
{ }

LabExtra::LabExtra(Database &db, const QString &computerName)
    : m_db(db)
    , m_computer(computerName)
{ }

QString LabExtra::column(Finding finding)
{
    return kColumns[size_t(finding)];
}

// Gives a NULL finding the same look as one saved empty, so that saveFindings does not take the
// change from NULL to "." for another room's edit.
QString LabExtra::shown(const std::optional<QString> &stored)
{
    return stored ? *stored : u"."_s;
}

QList<RecentVisit> LabExtra::recentVisits(const QString &nameStart)
{
    // The latest 200 visits, read by their key.
    const qint64 newest =
        m_db.scalar(u"SELECT MAX(SNO) FROM PHistory"_s).value_or(QVariant()).toLongLong();
    QString filter;
    // With 1000 as the newest serial, visits 801 to 1000 qualify. Gaps in the serials make the
    // list shorter, and so does the join: a visit without a laboratory invoice is left out, while
    // one with two invoices appears twice. An empty table gives 0 as the newest, which simply
    // finds nothing.
    QVariantList values {newest - 200};
    if (!nameStart.trimmed().isEmpty()) {
        filter = u" AND "_s + m_db.dialect().likePredicate(u"QPatientRecord.PName"_s);
        // The name pattern is added after the serial limit because its placeholder comes second in
        // the query.
        values << Dialect::prefixPattern(nameStart.trimmed());
    }
    QList<RecentVisit> found;
    QSqlQuery rows =
        m_db.exec(u"SELECT QPatientRecord.SNO, QPatientRecord.PRNo, QPatientRecord.PID, "
                  "QPatientRecord.PName, QPatientRecord.Gender, QPatientRecord.Address, "
                  "QPatientRecord.PContactNo, Lab.InvNo FROM QPatientRecord INNER JOIN Lab ON "
                  "QPatientRecord.PRNo = Lab.PRNo WHERE QPatientRecord.SNO > ?"_s +
                filter + u" ORDER BY QPatientRecord.SNO DESC, Lab.InvNo"_s,
            values);
    while (rows.next())
        found.append({rows.value(0).toLongLong(), rows.value(1).toString(),
            rows.value(2).toLongLong(), rows.value(3).toString(), rows.value(4).toString(),
            rows.value(5).toString(), rows.value(6).toString(), rows.value(7).toLongLong()});
    return found;
}

// Inner joins mean that a visit whose patient or department record is missing does not load,
// although visitExists still finds it.
std::optional<LabExtraVisit> LabExtra::loadVisit(const QString &mrNumber)
{
    QSqlQuery rows = m_db.exec(
        u"SELECT Patients.PName, PHistory.PRNo, Patients.PID, PHistory.Age, PHistory.RgDate, "
        "Departments.DepName, PHistory.Ultrasound, PHistory.Xray, PHistory.ECG, "
        "PHistory.CTScan, PHistory.MRI FROM PHistory INNER JOIN Patients ON PHistory.PID = "
        "Patients.PID INNER JOIN Departments ON PHistory.DepID = Departments.DepID "
        "WHERE PHistory.PRNo = ?"_s,
        {mrNumber});
    if (!rows.next())
        return std::nullopt;
    LabExtraVisit visit;
    visit.patientId = rows.value(2).toLongLong();
    visit.mrNumber = rows.value(1).toString();
    visit.line = u"Name: "_s + rows.value(0).toString() + u",  Age: "_s + rows.value(3).toString() +
        u", Dep: "_s + rows.value(5).toString() + u", Date: "_s +
        QLocale::c().toString(StoredDate(rows.value(4)), u"dd-MMM-yyyy"_s);
    // The findings start at the seventh column of the query, in the order of kColumns.
    for (int i = 0; i < FindingCount; ++i)
        visit.findings[size_t(i)] = stored(rows.value(6 + i));
    if (rows.next())
        return std::nullopt; // exactly one row loads
    return visit;
}

bool LabExtra::visitExists(const QString &mrNumber)
{
    return CountRecords(m_db, u"PHistory"_s, u"PRNo = ?"_s, {mrNumber}) > 0;
}

// An unset entry in `typed` means the user did not touch that finding, so it needs no right and is
// not compared. The result is the row as stored now and serves as the loaded copy for the next
// save.
FindingTexts LabExtra::saveFindings(
    const QString &mrNumber, const FindingTexts &loaded, const FindingTexts &typed)
{
    requireRight({LaboratorySection, Flag::RSav});
    // Every right is checked before the transaction starts, so one forbidden finding stops the
    // whole save instead of letting the others through.
    for (int i = 0; i < FindingCount; ++i) {
        if (typed[size_t(i)])
            requireRight({LaboratorySection, kFindingFlags[size_t(i)]});
    }
    Transaction transaction(m_db);
    // The row is read again under the dialect's update lock, so that the texts compared below are
    // still the stored ones when the update runs.
    QSqlQuery row = m_db.exec(u"SELECT Ultrasound, Xray, ECG, CTScan, MRI, FindingsBy FROM "
                              "PHistory WHERE PRNo = ?"_s +
            m_db.dialect().forUpdateClause(),
        {mrNumber});
    if (!row.next())
        throw CommandRefused(u"Search"_s, RecordMissingText.arg(mrNumber));
    FindingTexts now;
    for (int i = 0; i < FindingCount; ++i)
        now[size_t(i)] = stored(row.value(i));
    const QString lastSaver = row.value(5).toString();
    row.finish();
    QStringList sets;
    QVariantList values;
    for (size_t i = 0; i < size_t(FindingCount); ++i) {
        if (typed[i]) {
            const QString text = typed[i]->trimmed().isEmpty() ? u"."_s : typed[i]->trimmed();
            // Saved meanwhile from another room: the old text is not written over it. An empty
            // report is "." or NULL alike (another room's save fills NULL columns with ".").
            if (shown(now[i]) != shown(loaded[i]) && shown(now[i]) != text)
                throw FindingsChangedElsewhere(
                    lastSaver.isEmpty() ? u"another workstation"_s : lastSaver);
            // A text already stored is not written again. NULL is not equal to ".", so a blank
            // report typed over NULL is still stored as ".".
            if (now[i] == text)
                continue;
            sets << kColumns[i] + u" = ?"_s;
            values << text;
            now[i] = text;
        } else if (!now[i]) {
            sets << kColumns[i] + u" = ?"_s;
            values << u"."_s;
            now[i] = u"."_s;
        }
    }
    // With nothing to change, the row keeps its last saver and time, so a later conflict message
    // names the workstation that really changed something. The added values follow the order of
    // the placeholders: findings, workstation, time, MR number.
    if (!sets.isEmpty()) {
        m_db.exec(u"UPDATE PHistory SET "_s + sets.join(u", "_s) +
                u", FindingsBy = ?, FindingsAt = ? WHERE PRNo = ?"_s,
            values +
                QVariantList {
                    m_computer, Clock::now().toString(u"yyyy-MM-dd HH:mm:ss"_s), mrNumber});
    }
    transaction.commit();
    return now;
}

// Lists the pictures without their bytes, which imageBytes fetches one at a time. Over all visits
// several pictures can share a number, so the MR number settles their order.
QList<TestImage> LabExtra::images(qint64 patientId, const QString &mrNumber, bool thisVisitOnly)
{
    QList<TestImage> found;
    QSqlQuery rows = thisVisitOnly
        ? m_db.exec(u"SELECT SNO, PID, PRNo, Description FROM TestImages WHERE PRNo = ? AND "
                    "PID = ? ORDER BY SNO"_s,
              {mrNumber, patientId})
        : m_db.exec(u"SELECT SNO, PID, PRNo, Description FROM TestImages WHERE PID = ? "
                    "ORDER BY SNO, PRNo"_s,
              {patientId});
    while (rows.next())
        found.append({rows.value(0).toLongLong(), rows.value(1).toLongLong(),
            rows.value(2).toString(), rows.value(3).toString()});
    return found;
}

// Returns an empty array when no picture matches, which uprightPicture turns into a null image.
QByteArray LabExtra::imageBytes(qint64 patientId, const QString &mrNumber, qint64 number)
{
    QSqlQuery rows =
        m_db.exec(u"SELECT TImage FROM TestImages WHERE PID = ? AND SNO = ? AND PRNo = ?"_s,
            {patientId, number, mrNumber});
    if (!rows.next())
        return {};
    return rows.value(0).toByteArray();
}

// A preview of the next number that reserves nothing. addImage allocates its own number, which may
// differ if another picture was added in between.
qint64 LabExtra::nextImageNumber(qint64 patientId, const QString &mrNumber)
{
    return NextNumberWhere(
        m_db, u"TestImages"_s, u"SNO"_s, u"PID = ? AND PRNo = ?"_s, {patientId, mrNumber});
}

// Problems come back as a text in `refusal` instead of an exception, with `bytes` left empty. The
// cheap checks on name and size come first, so an unsuitable file is turned away before it is read
// and decoded.
PreparedPicture LabExtra::preparePicture(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    PreparedPicture picture;
    const QString suffix = info.suffix().toLower();
    if (suffix != u"jpg"_s && suffix != u"jpeg"_s) {
        picture.refusal = PictureNotJpegText.arg(name);
        return picture;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        picture.refusal = PictureUnreadableText.arg(name);
        return picture;
    }
    if (file.size() == 0) {
        picture.refusal = PictureEmptyText.arg(name);
        return picture;
    }
    if (file.size() > kMaxFileBytes) {
        picture.refusal = PictureTooLargeText.arg(name);
        return picture;
    }
    const QByteArray bytes = file.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    // Applies the turn that a camera records in the file. A picture encoded again is therefore
    // stored upright; one kept as it is still carries the mark, and uprightPicture applies it on
    // reading.
    reader.setAutoTransform(true);
    // A phone's photo of 48 megapixels is decoded at the size it is kept at.
    reader.setAllocationLimit(1024);
    // The size comes from the file's header, before the pixels are decoded, so the scaling can be
    // chosen first.
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.isEmpty()) {
        picture.refusal = PictureUnreadableText.arg(name);
        return picture;
    }
    // The longer side is the same whether or not the picture is turned, so portrait and landscape
    // photos are treated alike.
    const int longer = std::max(size.width(), size.height());
    if (longer <= kLongerSide && bytes.size() <= kKeptBytes) {
        // Decoded just to prove that the whole file is readable; the original bytes are kept, so a
        // small picture loses no quality.
        if (reader.read().isNull()) {
            picture.refusal = PictureUnreadableText.arg(name);
            return picture;
        }
        picture.bytes = bytes;
        return picture;
    }
    // A photo of 4000 x 3000 is decoded at 2000 x 1500. One of 1800 x 1200 that is over 2 MB keeps
    // its dimensions and is merely compressed again. The size must be set before read, which uses
    // it while decoding.
    if (longer > kLongerSide)
        reader.setScaledSize(size.scaled(kLongerSide, kLongerSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) {
        picture.refusal = PictureUnreadableText.arg(name);
        return picture;
    }
    QBuffer out(&picture.bytes);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(90);
    if (!writer.write(image)) {
        // A failed write may leave part of a picture behind; clearing it keeps a refusal from
        // coming with bytes.
        picture.bytes.clear();
        picture.refusal = PictureUnreadableText.arg(name);
        return picture;
    }
    // Set for every picture that was encoded again, including those whose dimensions did not
    // change.
    picture.scaled = true;
    return picture;
}

// A blank description is replaced by the default text. The bytes are stored as given, without a
// check of format or size, so files should go through preparePicture first.
qint64 LabExtra::addImage(
    qint64 patientId, const QString &mrNumber, const QString &description, const QByteArray &bytes)
{
    requireRight({LaboratorySection, Flag::RSav});
    const QString text =
        description.trimmed().isEmpty() ? DefaultImageDescription : description.trimmed();
    Transaction transaction(m_db);
    // Requires the visit to belong to this patient, so that a picture cannot be filed under one
    // patient with another's MR number.
    if (CountRecords(m_db, u"PHistory"_s, u"PRNo = ? AND PID = ?"_s, {mrNumber, patientId}) == 0)
        throw CommandRefused(u"Search"_s, RecordMissingText.arg(mrNumber));
    // The name of the series includes the MR number because numbering restarts for each visit. The
    // lock must come before the number is allocated, or two rooms could pick the same one.
    lockNumberSeries(m_db, u"TestImages "_s + mrNumber);
    const qint64 number = allocateNumber(m_db,
        {u"TestImages"_s, u"SNO"_s, u"PID = ? AND PRNo = ?"_s, {patientId, mrNumber}},
        [&](qint64 n) {
            // The insert runs inside the allocator with the number it hands over, and the length
            // stored beside the picture is taken from the same bytes.
            m_db.exec(u"INSERT INTO TestImages (SNO, PID, PRNo, Description, FileLength, TImage) "
                      "VALUES (?, ?, ?, ?, ?, ?)"_s,
                {n, patientId, mrNumber, text, qint64(bytes.size()), bytes});
        });
    transaction.commit();
    return number;
}

// The remaining pictures keep their numbers, so a gap can stay. A picture already gone is no
// error: the statement then removes nothing.
void LabExtra::deleteImage(qint64 patientId, const QString &mrNumber, qint64 number)
{
    requireRight({LaboratorySection, Flag::Rdlt});
    m_db.exec(u"DELETE FROM TestImages WHERE SNO = ? AND PID = ? AND PRNo = ?"_s,
        {number, patientId, mrNumber});
}

std::optional<report::ReportLayout> LabExtra::imageReport(
    qint64 patientId, const QString &mrNumber, qint64 number)
{
    requireRight({LaboratorySection, Flag::RRPt});
    const QImage picture = uprightPicture(imageBytes(patientId, mrNumber, number));
    // A missing picture and one that cannot be decoded both end here, so no page is built without
    // an image.
    if (picture.isNull())
        return std::nullopt;
    report::ReportContext context;
    context.labelTexts.insert(u"Label1"_s, mrNumber.trimmed());
    context.pictures.insert(u"Image1"_s, picture);
    // One row, so that the picture prints once.
    return report::buildReport(m_db, u"rptTestImage"_s, u"SELECT Valu FROM TStack WHERE SNO = ?"_s,
        {1}, false, false, context);
}

// Detects the format from the content, unlike preparePicture, which accepts JPEG alone. Empty or
// unreadable bytes give a null image, which callers must check for.
QImage uprightPicture(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(1024);
    return reader.read();
}

} // namespace vireo
