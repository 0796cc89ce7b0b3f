/*
 * Reads and writes numbered rows of TStack and DefOptions, sorts printers into types by name, and
 * keeps the logo in TStack row 1. The setting and option functions pass the column through
 * checkedColumn, because a column name becomes part of the SQL and cannot be bound as a value, as
 * the row number is. A logo goes in through StoreLogo and comes back through ReadLogo, whose bytes
 * LoadLogo turns into a pixmap for a label.
 */
#include "Settings.h"

#include "db/Transaction.h"

#include <QLabel>
#include <QPixmap>
#include <QSqlQuery>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// Column names come only from code; refuse anything that is not a plain name.
QString checkedColumn(const QString &column)
{
    // The first bad character throws, before any SQL is run: "Page_2" passes, "Page 2" does not.
    for (QChar c : column) {
        if (!c.isLetterOrNumber() && c != u'_')
            throw DbError(DbError::Kind::Statement, u"Not a column name: "_s + column);
    }
    return column;
}

} // namespace

LookupResult SettingValue(Database &db, int row, const QString &column)
{
    return LookupValue(db, u"TStack"_s, checkedColumn(column), u"SNO = ?"_s, {row});
}

LookupResult OptionValue(Database &db, int row, const QString &column)
{
    return LookupValue(db, u"DefOptions"_s, checkedColumn(column), u"SNO = ?"_s, {row});
}

int WriteSetting(Database &db, int row, const QString &column, const QVariant &value)
{
    return db.execute(
        u"UPDATE TStack SET "_s + checkedColumn(column) + u" = ? WHERE SNO = ?"_s, {value, row});
}

int WriteOption(Database &db, int row, const QString &column, const QVariant &value)
{
    return db.execute(u"UPDATE DefOptions SET "_s + checkedColumn(column) + u" = ? WHERE SNO = ?"_s,
        {value, row});
}

// Words match anywhere in the upper-cased name and the first group with a hit wins, so the order
// of the groups matters: "Thermal PDF" has words of types 2 and 3 and gives 2. New words must be
// in capitals, and short ones can catch unrelated names.
int ClassifyPrinter(const QString &printerName)
{
    struct Group
    {
        int type;
        QStringList words;
    };
    static const QList<Group> groups {
        {2,
            {u"BLACK COPPER"_s, u"BLACKCOPPER"_s, u"POS"_s, u"RECEIPT"_s, u"TM-"_s, u"EPSON TM"_s,
                u"BIXOLON"_s, u"STAR"_s, u"GP-"_s, u"THERMAL"_s, u"BC"_s, u"80MM"_s, u"58MM"_s}},
        {0, {u"LQ"_s, u"LX"_s, u"FX"_s, u"DFX"_s, u"DLQ"_s, u"DOT"_s, u"MATRIX"_s}},
        {1,
            {u"LASER"_s, u"LBP"_s, u"HP LJ"_s, u"PANTUM"_s, u"BROTHER HL"_s, u"INK"_s, u"DESKJET"_s,
                u"OFFICEJET"_s, u"STYLUS"_s, u"PIXMA"_s}},
        {3, {u"PDF"_s}},
        {4, {u"ONE"_s, u"XPS"_s}},
        {5, {u"GENERIC"_s}},
    };
    const QString name = printerName.toUpper();
    for (const Group &group : groups) {
        for (const QString &word : group.words) {
            if (name.contains(word))
                return group.type;
        }
    }
    return 6;
}

QString PrinterTypeName(int type)
{
    switch (type) {
    case 0:
        return u"Dot Matrix"_s;
    case 1:
        return u"Full Page"_s;
    case 2:
        return u"Thermal"_s;
    case 3:
        return u"PDF"_s;
    case 4:
        return u"Temp"_s;
    case 5:
        return u"Generic"_s;
    default:
        return u"Unknown"_s;
    }
}

void StoreLogo(Database &db, const QByteArray &jpegBytes)
{
    Transaction transaction(db);
    // The UPDATE below changes only an existing row, so row 1 has to be there first.
    if (!HasRowsWhere(db, u"TStack"_s, u"SNO"_s, u"SNO = ?"_s, {1}))
        db.exec(u"INSERT INTO TStack (SNO, DES) VALUES (1, 'Logo')"_s);
    // The bytes exactly as read from the file; FileLength as text, as stored databases hold it.
    db.exec(u"UPDATE TStack SET Picture = ?, FileLength = ?, DES = 'Logo' WHERE SNO = 1"_s,
        {jpegBytes, QString::number(jpegBytes.size())});
    transaction.commit();
}

QByteArray ReadLogo(Database &db)
{
    QSqlQuery row = db.exec(u"SELECT Picture, FileLength FROM TStack WHERE SNO = 1"_s);
    if (!row.next() || row.value(0).isNull())
        return {};
    const QByteArray stored = row.value(0).toByteArray();
    // FileLength tells how many of the stored bytes are the picture.
    const qsizetype length = std::min<qsizetype>(row.value(1).toLongLong(), stored.size());
    // With FileLength "1200" and 1500 stored bytes, the first 1200 are returned; a null or
    // non-numeric length counts as 0 and gives an empty result.
    return stored.left(length);
}

void LoadLogo(Database &db, QLabel *picture, const QSize &fit)
{
    try {
        const QByteArray bytes = ReadLogo(db);
        QPixmap logo;
        // Bytes that cannot be decoded as a picture are treated like a missing logo.
        if (bytes.isEmpty() || !logo.loadFromData(bytes)) {
            picture->clear();
            return;
        }
        // The default QSize() is not valid and keeps the logo's own size; a fit of 100 by 100
        // turns a 400 by 200 logo into 100 by 50.
        if (fit.isValid())
            logo = logo.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        picture->setPixmap(logo);
        picture->setVisible(true);
    } catch (const DbError &) {
        picture->clear();
    }
}

} // namespace vireo
