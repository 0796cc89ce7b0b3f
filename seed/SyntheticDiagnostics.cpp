/*
 * Adds test and charge postings, findings and pictures to each day's visits. The constructor reads
 * the account heads and renders one photo; writeDay() then makes one random draw per visit to
 * decide what that visit gets. Postings and pictures are gathered in bulk inserts and flushed
 * after the last visit, and the findings follow as updates of PHistory. The random state, the line
 * counter and the row totals carry on from day to day, so the result depends on the order of the
 * days as well as on the seed.
 */
#include "SyntheticDiagnostics.h"

#include "BulkInsert.h"
#include "Decimal.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

const QStringList Findings {u"No abnormality seen."_s,
    u"Liver normal in size and echotexture. No gall stones."_s,
    u"Chest clear. Heart size within normal limits."_s, u"Sinus rhythm, rate 78/min."_s,
    u"Mild degenerative change at L4-L5."_s};

// Pads the serial with zeros until the tag has `length` characters: X, 42 and 20 give X, seventeen
// zeros and 42. A serial too long for that is kept whole, not cut.
QString serialTag(QChar letter, qint64 serial, int length)
{
    return letter + QString::number(serial).rightJustified(length - 1, u'0');
}

} // namespace

QByteArray syntheticTestSheet(quint32 seed)
{
    QRandomGenerator random(seed);
    QImage sheet(2000, 1500, QImage::Format_RGB32);
    sheet.fill(QColor(238, 236, 230));
    // Lines of writing, drawn pixel by pixel (no painter: the seed runs without a screen).
    for (int line = 0; line < 60; ++line) {
        // The last line starts at y = 60 + 59 * 23 = 1417 and the longest ends before x = 1820, so
        // the writes through the raw row pointer stay inside the image.
        const int y = 60 + line * 23;
        const int length = int(random.bounded(600, 1700));
        for (int dy = 0; dy < 2; ++dy) {
            auto *row = reinterpret_cast<QRgb *>(sheet.scanLine(y + dy));
            for (int x = 120; x < 120 + length; ++x)
                row[x] = qRgb(40, 40, 60);
        }
    }
    // The grain of a photo: what makes it a few hundred kilobytes.
    for (int y = 0; y < sheet.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(sheet.scanLine(y));
        for (int x = 0; x < sheet.width(); ++x) {
            // From -6 to 6, and the same for the three channels, so that only the brightness
            // varies.
            const int grain = int(random.bounded(13)) - 6;
            const QRgb p = row[x];
            row[x] = qRgb(std::clamp(qRed(p) + grain, 0, 255),
                std::clamp(qGreen(p) + grain, 0, 255), std::clamp(qBlue(p) + grain, 0, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    sheet.save(&buffer, "JPEG", 80);
    return bytes;
}

SyntheticDiagnostics::SyntheticDiagnostics(Database &db, quint32 seed)
    : m_db(db)
    , m_random(seed)
{
    QSqlQuery heads =
        db.exec(u"SELECT AccTID, SNO, ExpName, Amount FROM SubAccounts WHERE "
                "AccTID IN (1, 2) OR (AccTID = 3 AND LDef = 0) ORDER BY AccTID, SNO"_s);
    while (heads.next()) {
        const Head head {heads.value(0).toInt(), heads.value(1).toLongLong(),
            heads.value(2).toString(), moneyOrZero(heads.value(3)).toString(4)};
        (head.account == 3 ? m_charges : m_diagnostics) << head;
    }
    heads.finish();
    // Drawn and compressed once; each picture row stores these same bytes.
    m_photo = syntheticTestSheet(seed);
}

void SyntheticDiagnostics::writeDay(
    const QDate &day, const QList<DiagnosedVisit> &visits, qint64 &posting)
{
    BulkInsert postings(m_db, u"PAccount"_s,
        {u"SNO"_s, u"LOC"_s, u"RefNo"_s, u"ACTNo"_s, u"Dat"_s, u"Details"_s, u"RNDT"_s,
            u"TmpRNDT"_s, u"PRNo"_s, u"Code"_s, u"DID"_s, u"Amount"_s, u"Disc"_s, u"AmountIn"_s,
            u"AmtRec"_s, u"CompN"_s, u"UID"_s, u"SnId"_s, u"Prints"_s, u"LabNo"_s, u"Qty"_s,
            u"SNO2"_s});
    BulkInsert pictures(m_db, u"TestImages"_s,
        {u"SNO"_s, u"PID"_s, u"PRNo"_s, u"Description"_s, u"FileLength"_s, u"TImage"_s}, 4);
    QList<QVariantList> written;
    for (const DiagnosedVisit &visit : visits) {
        // One draw from 0 to 1999 settles the visit: a multiple of 10 gives a test, a multiple of
        // 20 its finding as well, a remainder of 1 after division by 12 gives charges, and 7 a
        // picture. These cases exclude each other: multiples of 10 are even, the charge draws are
        // odd, and 7 fits neither.
        const int draw = int(m_random.bounded(2000));
        if (!m_diagnostics.isEmpty() && draw % 10 == 0) {
            const Head &head = m_diagnostics[int(m_random.bounded(int(m_diagnostics.size())))];
            ++m_line;
            postings.add({++posting, 7, head.number, head.account, day, head.name,
                serialTag(u'X', m_line, 20), serialTag(u'Y', m_line, 15), visit.mrNumber,
                head.account == 1 ? u"X-Ray"_s : u"Special Diagnostics"_s, visit.doctor,
                head.amount, u"0"_s, head.amount, head.amount, u"SEED"_s, 1, 1, 1, QVariant(),
                QVariant(), head.number});
            if (draw % 20 == 0)
                written.append({head.account == 1 ? u"Xray"_s : u"Ultrasound"_s,
                    Findings[int(m_random.bounded(int(Findings.size())))], visit.mrNumber});
        }
        if (!m_charges.isEmpty() && draw % 12 == 1) {
            const int lines = 1 + int(m_random.bounded(2));
            for (int line = 1; line <= lines; ++line) {
                const Head &head = m_charges[int(m_random.bounded(int(m_charges.size())))];
                const int qty = 1 + int(m_random.bounded(3));
                // Amount keeps the price of one while AmountIn and AmtRec take the net: 250.0000
                // with a quantity of 3 gives 750.0000. The parse is dereferenced unchecked because
                // the constructor wrote this text with toString(4).
                const QString net =
                    (*Decimal::parse(head.amount) * Decimal::fromInt(qty)).toString(4);
                const QString tag = serialTag(u'Z', ++m_line, 20);
                postings.add({++posting, 17, line, 119, day, head.name, tag, tag, visit.mrNumber,
                    QVariant(), visit.doctor, head.amount, u"0"_s, net, net, u"SEED"_s, 1, 1, 0, 0,
                    qty, head.number});
            }
        }
        if (draw == 7) {
            pictures.add({1, visit.pid, visit.mrNumber, u"Test Sheet Iamge"_s,
                qint64(m_photo.size()), m_photo});
            ++m_pictures;
        }
    }
    postings.flush();
    pictures.flush();
    m_rows += postings.rows() + pictures.rows();
    // An update reaches only rows that exist, so the visits' PHistory rows must be written before
    // this call. The column is one of two fixed words, joined into the statement because a column
    // name cannot be bound.
    for (const QVariantList &finding : std::as_const(written)) {
        m_db.exec(u"UPDATE PHistory SET "_s + finding[0].toString() + u" = ? WHERE PRNo = ?"_s,
            {finding[1], finding[2]});
        ++m_rows;
    }
}

} // namespace vireo
