#pragma once

#include "CommandRunner.h"
#include "db/Database.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <array>
#include <optional>

// The findings of a visit's special diagnostics (ultrasound, X-ray, ECG, CT scan, MRI), kept
// as texts in the visit's row, and the visit's test pictures (JPEG files, stored as bytes).
namespace vireo {

constexpr int LaboratorySection = 5;
constexpr int FindingCount = 5;

// The findings in the order of the screen's tabs.
enum class Finding { Ultrasound, Xray, Ecg, CtScan, Mri };

// Stored texts of the five findings; none for a NULL column.
using FindingTexts = std::array<std::optional<QString>, FindingCount>;

struct RecentVisit
{
    qint64 serial = 0;
    QString mrNumber;
    qint64 patientId = 0;
    QString name;
    QString gender;
    QString address;
    QString contact;
    qint64 invoice = 0;
};

struct LabExtraVisit
{
    qint64 patientId = 0;
    QString mrNumber;
    QString line; // "Name: ...,  Age: ..., Dep: ..., Date: dd-MMM-yyyy"
    FindingTexts findings;
};

struct TestImage
{
    qint64 number = 0;
    qint64 patientId = 0;
    QString mrNumber;
    QString description;
};

// A picture file made ready to store: its bytes, or the reason it is refused.
struct PreparedPicture
{
    QByteArray bytes;
    QString refusal; // empty when the bytes may be stored
    bool scaled = false;
};

// A save of findings refused because another room saved one of the same findings after this
// screen loaded the visit.
class FindingsChangedElsewhere : public CommandRefused
{
public:
    explicit FindingsChangedElsewhere(const QString &workstation);
};

class LabExtra
{
public:
    LabExtra(Database &db, const QString &computerName);

    // The column of a finding and its text shown for a NULL column.
    static QString column(Finding finding);
    static QString shown(const std::optional<QString> &stored);

    // The visits among the latest 200 that have a lab invoice, newest first, one row per
    // invoice; with a name, those whose patient's name starts with it.
    QList<RecentVisit> recentVisits(const QString &nameStart = {});
    // The visit with its patient and department; none when it does not load.
    std::optional<LabExtraVisit> loadVisit(const QString &mrNumber);
    bool visitExists(const QString &mrNumber);
    // Writes the findings typed since the visit was loaded (`typed`, none for a box left
    // alone), and "." into columns still NULL. `loaded` is what the screen loaded. A typed
    // finding whose stored text is no longer the loaded one refuses the save
    // (FindingsChangedElsewhere); nothing is written then. Needs the right of each finding
    // typed. Returns what is stored now.
    FindingTexts saveFindings(
        const QString &mrNumber, const FindingTexts &loaded, const FindingTexts &typed);

    // The pictures of the visit, or of every visit of the patient; never their bytes.
    QList<TestImage> images(qint64 patientId, const QString &mrNumber, bool thisVisitOnly);
    // A picture's bytes; empty when there is none.
    QByteArray imageBytes(qint64 patientId, const QString &mrNumber, qint64 number);
    // The number the next picture of the visit would get.
    qint64 nextImageNumber(qint64 patientId, const QString &mrNumber);
    // Reads a picture file: JPEG (.jpg, .jpeg) of at most 20 MB. One within 2,000 pixels on
    // its longer side and 2 MB is kept byte for byte; a larger one is scaled to 2,000 pixels,
    // turned upright and stored as JPEG.
    static PreparedPicture preparePicture(const QString &path);
    // Stores a picture in one transaction under the visit's next number (needs "Patient
    // Registration"); returns its number.
    qint64 addImage(qint64 patientId, const QString &mrNumber, const QString &description,
        const QByteArray &bytes);
    // Deletes one picture of one visit (needs "Delete Record").
    void deleteImage(qint64 patientId, const QString &mrNumber, qint64 number);
    // The printout of a picture: the MR number as a bar code and the picture (needs "General
    // Reports"); none when the picture has no bytes.
    std::optional<report::ReportLayout> imageReport(
        qint64 patientId, const QString &mrNumber, qint64 number);

private:
    Database &m_db;
    QString m_computer;
};

// Decodes a picture upright (by its orientation tag); a null image when it cannot be read.
QImage uprightPicture(const QByteArray &bytes);

inline const QString RecordSavedText = QStringLiteral("Record Saved.");
// %1 the MR number.
inline const QString RecordMissingText = QStringLiteral("Record with PRNO: %1 does not exist.");
inline const QString NotLoadedText =
    QStringLiteral("The visit %1 is not loaded on this screen. Nothing was saved.");
inline const QString DeleteImageText = QStringLiteral("Do you want to delete the selected test?");
inline const QString DefaultImageDescription = QStringLiteral("Test Sheet Iamge");
// %1 the workstation.
inline const QString FindingsChangedText =
    QStringLiteral("These findings were changed at %1 after you loaded them. Nothing was saved. "
                   "Do you want to load the visit again?");
// %1 the file's name.
inline const QString PictureNotJpegText =
    QStringLiteral("The file %1 is not a JPEG picture (.jpg or .jpeg). Nothing was stored.");
inline const QString PictureEmptyText = QStringLiteral("The file %1 is empty. Nothing was stored.");
inline const QString PictureTooLargeText =
    QStringLiteral("The file %1 is larger than 20 MB. Nothing was stored.");
inline const QString PictureUnreadableText =
    QStringLiteral("The file %1 is not a readable JPEG picture. Nothing was stored.");

} // namespace vireo
