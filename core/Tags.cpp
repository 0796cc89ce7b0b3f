/*
 * Draws random tags until one turns up that the given tables do not hold, and adds small helpers
 * for temporary files, the clipboard and Base64 text. Both public tag functions run the same loop
 * and differ only in the column they search. A tag is looked up, not reserved: it counts as taken
 * once the caller has stored it.
 */
#include "Tags.h"

#include "DataHelpers.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryFile>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

QChar randomLetter()
{
    return QChar(u'A' + QRandomGenerator::global()->bounded(26));
}

QChar randomLetterOrDigit()
{
    // The even draw comes first, so half of these characters are digits, though letters outnumber
    // digits 26 to 10.
    if (QRandomGenerator::global()->bounded(2) == 0)
        return QChar(u'0' + QRandomGenerator::global()->bounded(10));
    return randomLetter();
}

QString drawTag(int n)
{
    QString tag;
    tag.reserve(n);
    if (n > 0)
        tag += randomLetter();
    while (tag.size() < n)
        tag += randomLetterOrDigit();
    return tag;
}

// A table that does not exist yet (the pharmacy's, before it is installed) holds no tag. It
// is not queried: on PostgreSQL a failed query would end the caller's transaction.
bool tagIsStored(Database &db, const QString &table, const QString &column, const QString &tag)
{
    return !table.trimmed().isEmpty() && db.tableExists(table.trimmed()) &&
        CountRecords(db, table.trimmed(), column + u" = ?"_s, {tag}) > 0;
}

QString uniqueTag(
    Database &db, int n, const QString &column, const QString &table1, const QString &table2)
{
    // Ends only at a free tag, so n must leave enough of them: n = 1 allows just 26.
    for (;;) {
        const QString tag = drawTag(n);
        if (!tagIsStored(db, table1, column, tag) && !tagIsStored(db, table2, column, tag))
            return tag;
    }
}

} // namespace

QString NewRandomTag(Database &db, int n, const QString &table1, const QString &table2)
{
    return uniqueTag(db, n, u"RNDT"_s, table1, table2);
}

QString NewTempTag(Database &db, int n, const QString &table1, const QString &table2)
{
    return uniqueTag(db, n, u"TmpRNDT"_s, table1, table2);
}

QString TempFileName()
{
    QTemporaryFile file(QDir::tempPath() + u"/perXXXXXX.tmp"_s);
    // The file object dies on return and would otherwise take the file with it.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    return file.fileName();
}

void CopyToClipboard(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

QString Base64Encode(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar c : text) {
        // Low byte first: "A" (U+0041) becomes the bytes 41 00, encoded as "QQA=".
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return QString::fromLatin1(bytes.toBase64());
}

QString Base64Decode(const QString &base64)
{
    const QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
    QString text;
    text.reserve(bytes.size() / 2);
    // An odd last byte is dropped; uchar keeps bytes above 7F from turning negative.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(char16_t(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8)));
    return text;
}

} // namespace vireo
