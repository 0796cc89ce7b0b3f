// Databases of earlier versions brought to the current layout, on the engine of this run.
#include "DataHelpers.h"
#include "MessageRecorder.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "Upgrade.h"

#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

class tst_Upgrade : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void legacyInfoMovesToANewTStack();
    void legacyInfoRowsJoinAnExistingTStack();
    void aDatabaseWithoutInfoIsLeftAlone();
    void aFailedMoveChangesNothingAndSaysError();

private:
    void createLegacyInfo()
    {
        m_test->createTable(u"CREATE TABLE Info (SNO INTEGER, DES ${TEXT}, Valu ${TEXT}, "
                            "Valu1 ${TEXT}, Valu2 ${TEXT}, CHK INTEGER)"_s);
        for (int sno : {1, 2, 16, 26})
            m_test->db().exec(u"INSERT INTO Info VALUES (?, ?, ?, NULL, ?, 0)"_s,
                {sno, u"row %1"_s.arg(sno), u"value %1"_s.arg(sno),
                    sno == 26 ? QVariant(u"1"_s) : QVariant()});
    }
    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<MessageRecorder> m_messages;
};

void tst_Upgrade::init()
{
    m_test = std::make_unique<TestDatabase>();
    m_messages = std::make_unique<MessageRecorder>();
}

void tst_Upgrade::cleanup()
{
    m_messages.reset();
    m_test.reset();
}

void tst_Upgrade::legacyInfoMovesToANewTStack()
{
    Database &db = m_test->db();
    createLegacyInfo();
    schema::RenameInfoTable(db);
    QVERIFY(!db.tableExists(u"Info"_s));
    QCOMPARE(CountRecords(db, u"TStack"_s, {}), 4);
    QCOMPARE(LookupValue(db, u"TStack"_s, u"Valu"_s, u"SNO = ?"_s, {16}).get().toString(),
        u"value 16"_s);
    QCOMPARE(schema::readStamp(db), 1);
    QVERIFY(m_messages->shown.isEmpty());
}

void tst_Upgrade::legacyInfoRowsJoinAnExistingTStack()
{
    Database &db = m_test->db();
    createLegacyInfo();
    m_test->createTable(u"CREATE TABLE TStack (SNO INTEGER, DES ${TEXT}, Valu ${TEXT}, "
                        "Valu1 ${TEXT}, Valu2 ${TEXT}, CHK INTEGER)"_s);
    db.exec(u"INSERT INTO TStack VALUES (30, 'kept', 'x', NULL, NULL, 0)"_s);
    schema::RenameInfoTable(db);
    QVERIFY(!db.tableExists(u"Info"_s));
    QCOMPARE(CountRecords(db, u"TStack"_s, {}), 5);
}

void tst_Upgrade::aDatabaseWithoutInfoIsLeftAlone()
{
    Database &db = m_test->db();
    schema::initDatabase(db, {u"/tmp/"_s, {}, QDate(2026, 12, 13)});
    schema::RenameInfoTable(db);
    QCOMPARE(CountRecords(db, u"TStack"_s, {}), 26);
    QVERIFY(m_messages->shown.isEmpty());
}

void tst_Upgrade::aFailedMoveChangesNothingAndSaysError()
{
    // A TStack whose columns do not match Info's: the copy fails, and Info stays whole.
    Database &db = m_test->db();
    createLegacyInfo();
    m_test->createTable(u"CREATE TABLE TStack (SNO INTEGER, DES ${TEXT})"_s);
    schema::RenameInfoTable(db);
    QVERIFY(db.tableExists(u"Info"_s));
    QCOMPARE(CountRecords(db, u"Info"_s, {}), 4);
    QCOMPARE(CountRecords(db, u"TStack"_s, {}), 0);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Critical);
    QCOMPARE(m_messages->shown[0].title, QString());
    QVERIFY(m_messages->shown[0].text.startsWith(u"Error: "_s));
}

QTEST_GUILESS_MAIN(tst_Upgrade)
#include "tst_Upgrade.moc"
