/*
 * Checks a layout's text dump against a stored file, split into lines so that a mismatch names the
 * first differing line.
 */
#include "Golden.h"

#include <QFile>
#include <QTest>

namespace vireo::test {

using namespace Qt::StringLiterals;

void compareWithGolden(const report::ReportLayout &layout, const QString &name)
{
    const QString path = QStringLiteral(VIREO_GOLDEN_DIR) + u'/' + name;
    const QString actual = layout.dump();
    if (qEnvironmentVariableIsSet("VIREO_UPDATE_GOLDEN")) {
        // Closed at the end of this block, so the new text is on disk before it is read back
        // below.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(actual.toUtf8());
    }
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(u"no golden file "_s + path));
    QCOMPARE(actual.split(u'\n'), QString::fromUtf8(file.readAll()).split(u'\n'));
}

} // namespace vireo::test
