// The lost-connection rule: the PostgreSQL server is restarted under an open connection.
#include "CommandRunner.h"
#include "DataHelpers.h"
#include "MessageRecorder.h"
#include "TestDatabase.h"
#include "db/Transaction.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Restarts or stops a real PostgreSQL server while a Database is open and checks what the next
// statement does. Outside a transaction the connection is re-opened and the statement succeeds
// unnoticed; inside one the whole save must fail, because its earlier rows went with the old
// connection. runCommand() stands for a user's action: it returns false when the action was cut
// short, and MessageRecorder collects what the user would have been told. The server is controlled
// by commands taken from environment variables, so the tests depend on those being set.
class tst_Reconnect : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void theNextHelperCallSucceedsWithoutAMessage();
    void aCommandThatAsksToEndEndsSilently();
    void aSaveInFlightFailsWholeAndTheNextSaveSucceeds();
    void aServerDownPastTheFirstReopenIsReopenedAtTheNextAction();
    void aHelperAfterTheLossInsideASaveEndsTheSave();
    void aSaveWhileTheServerStaysDownSaysSoAndWritesNothing();
    void statementsPreparedBeforeARestartArePreparedAgain();

private:
    void restartServer();
    void runServerCommand(const char *variable);
    std::unique_ptr<TestDatabase> m_test;
};

void tst_Reconnect::init()
{
    m_test = std::make_unique<TestDatabase>();
    // The primary key makes the repeated saves meaningful: had a failed save left its visit
    // behind, saving the same PRNo again would be refused.
    m_test->createTable(u"CREATE TABLE Visits (PRNo ${TEXT} PRIMARY KEY, Name ${TEXT})"_s);
    m_test->createTable(u"CREATE TABLE Postings (PRNo ${TEXT}, Amount ${MONEY})"_s);
}

void tst_Reconnect::cleanup()
{
    m_test.reset();
}

void tst_Reconnect::restartServer()
{
    runServerCommand("VIREO_TEST_PG_RESTART");
}

// Runs the command held in the named environment variable and waits up to 60 seconds for it to
// end. It is split into words and started directly, without a shell. A failed check returns from
// this helper only; the test that called it goes on.
void tst_Reconnect::runServerCommand(const char *variable)
{
    const QString command = qEnvironmentVariable(variable);
    QVERIFY2(!command.isEmpty(), "the server commands are not set: run scripts/test.sh");
    QStringList words = QProcess::splitCommand(command);
    QProcess restart;
    // words is passed by reference, so by the time start() reads it the program name has been
    // taken off and only the arguments are left.
    restart.start(words.takeFirst(), words);
    QVERIFY(restart.waitForFinished(60000));
    QCOMPARE(restart.exitCode(), 0);
}

void tst_Reconnect::theNextHelperCallSucceedsWithoutAMessage()
{
    MessageRecorder messages;
    Database &db = m_test->db();
    db.exec(u"INSERT INTO Visits (PRNo, Name) VALUES (?, ?)"_s, {u"202612-00001"_s, u"A"_s});
    restartServer();
    // The first use of the connection since the restart, where the loss is noticed. The count of 1
    // shows that the query was really run again, since this helper returns 0 for an ordinary
    // failure.
    QCOMPARE(CountRecords(db, u"Visits"_s, u"PRNo = ?"_s, {u"202612-00001"_s}), 1);
    QCOMPARE(db.reconnectCount(), 1);
    QVERIFY(messages.shown.isEmpty());
}

void tst_Reconnect::aCommandThatAsksToEndEndsSilently()
{
    MessageRecorder messages;
    Database &db = m_test->db();
    restartServer();
    bool reachedTheEnd = false;
    const bool finished = runCommand([&] {
        // OnLost::End gives up the running command in place of repeating the statement, so the
        // line after it must not be reached and no message appears.
        db.exec(u"SELECT COUNT(*) FROM Visits"_s, {}, OnLost::End);
        reachedTheEnd = true;
    });
    QVERIFY(!finished);
    QVERIFY(!reachedTheEnd);
    QVERIFY(messages.shown.isEmpty());
    QVERIFY(db.exec(u"SELECT COUNT(*) FROM Visits"_s).next()); // re-opened
}

void tst_Reconnect::aSaveInFlightFailsWholeAndTheNextSaveSucceeds()
{
    MessageRecorder messages;
    Database &db = m_test->db();
    auto save = [&](const QString &prNo, bool restartInTheMiddle) {
        Transaction t(db);
        db.exec(u"INSERT INTO Visits (PRNo, Name) VALUES (?, ?)"_s, {prNo, u"B"_s});
        if (restartInTheMiddle)
            restartServer();
        // After a restart this statement must not run on a new connection: the visit is already
        // gone, and a posting would be stored without it.
        db.exec(u"INSERT INTO Postings (PRNo, Amount) VALUES (?, ?)"_s, {prNo, u"500.00"_s});
        t.commit();
    };

    // The message is shown once and both tables stay empty. The second save below uses the same
    // number without a restart and stores one row in each.
    QVERIFY(!runCommand([&] { save(u"202612-00002"_s, true); }));
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].title, u"Error"_s);
    QCOMPARE(messages.shown[0].text, transactionLostText());
    QCOMPARE(CountRecords(db, u"Visits"_s, {}), 0);
    QCOMPARE(CountRecords(db, u"Postings"_s, {}), 0);

    QVERIFY(runCommand([&] { save(u"202612-00002"_s, false); }));
    QCOMPARE(CountRecords(db, u"Visits"_s, {}), 1);
    QCOMPARE(CountRecords(db, u"Postings"_s, {}), 1);
    // The failed save must have left its transaction level too, or later saves would count as
    // nested in it.
    QCOMPARE(db.transactionDepth(), 0);
}

void tst_Reconnect::aServerDownPastTheFirstReopenIsReopenedAtTheNextAction()
{
    MessageRecorder messages;
    Database &db = m_test->db();
    db.exec(u"INSERT INTO Visits (PRNo, Name) VALUES (?, ?)"_s, {u"202612-00001"_s, u"A"_s});
    runServerCommand("VIREO_TEST_PG_STOP");
    // Starts the server again if a check returns early, so that the tests after this one find it
    // running. It is dismissed before the normal start below, so the start command is not given
    // twice.
    auto startAgain = qScopeGuard([&] { runServerCommand("VIREO_TEST_PG_START"); });
    // Two commands while the server is down: each says so in words, none pretends.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // An unreachable server must raise even from CountRecords(); a 0 here would look like an
        // empty table.
        QVERIFY(!runCommand([&] { CountRecords(db, u"Visits"_s, {}); }));
        QCOMPARE(messages.shown.size(), attempt + 1);
        QCOMPARE(messages.shown.last().title, u"Error"_s);
        QCOMPARE(messages.shown.last().text, serverUnreachableText());
    }
    startAgain.dismiss();
    runServerCommand("VIREO_TEST_PG_START");
    QCOMPARE(CountRecords(db, u"Visits"_s, u"PRNo = ?"_s, {u"202612-00001"_s}), 1);
    QVERIFY(LookupValue(db, u"Visits"_s, u"Name"_s, u"PRNo = ?"_s, {u"202612-00001"_s}).hasRow());
    // Still the two messages from the attempts: the recovery itself says nothing.
    QCOMPARE(messages.shown.size(), 2);
}

void tst_Reconnect::aHelperAfterTheLossInsideASaveEndsTheSave()
{
    MessageRecorder messages;
    Database &db = m_test->db();
    bool wroteAfterTheHelper = false;
    bool helperRaised = false;
    auto save = [&] {
        Transaction t(db);
        db.exec(u"INSERT INTO Visits (PRNo, Name) VALUES (?, ?)"_s, {u"202612-00003"_s, u"C"_s});
        restartServer();
        // A helper that never raises for an ordinary failure must not swallow the loss.
        try {
            CountRecords(db, u"Visits"_s, {});
        } catch (const DbError &error) {
            helperRaised = error.kind() == DbError::Kind::TransactionLost;
            // Passed on so that runCommand() ends the save and shows the message; the catch is
            // here only to note the kind of error.
            throw;
        }
        db.exec(u"INSERT INTO Postings (PRNo, Amount) VALUES (?, ?)"_s, {u"202612-00003"_s, 1});
        wroteAfterTheHelper = true;
        t.commit();
    };
    QVERIFY(!runCommand(save));
    QVERIFY(helperRaised);
    QVERIFY(!wroteAfterTheHelper);
    // The other helpers that never raise pass a loss on as well.
    for (const auto &helper : std::initializer_list<std::function<void()>> {
             [&] { LookupValue(db, u"Visits"_s, u"Name"_s, {}, {}); },
             [&] {
                 LastValueWhere(db, u"Visits"_s, u"PRNo"_s, {}, {}, u"PRNo"_s);
             }}) {
        Transaction t(db);
        restartServer();
        QVERIFY_THROWS_EXCEPTION(DbError, helper());
    }
    // The loop adds no message, since its exceptions are caught by the test macro and never reach
    // runCommand().
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].text, transactionLostText());

    // Statements caught and ignored inside the lost save are refused too, not run alone.
    QVERIFY(!runCommand([&] {
        Transaction t(db);
        db.exec(u"INSERT INTO Visits (PRNo, Name) VALUES (?, ?)"_s, {u"202612-00004"_s, u"D"_s});
        restartServer();
        // Both errors are swallowed here, so the save runs on to commit(), which has to fail by
        // itself for runCommand() to return false. Had the INSERT been let through on a new
        // connection, Postings would hold one row.
        try {
            db.exec(u"SELECT 1"_s);
        } catch (const DbError &) { }
        try {
            db.exec(u"INSERT INTO Postings (PRNo, Amount) VALUES (?, ?)"_s, {u"202612-00004"_s, 1});
        } catch (const DbError &) { }
        t.commit();
    }));
    QCOMPARE(CountRecords(db, u"Visits"_s, {}), 0);
    QCOMPARE(CountRecords(db, u"Postings"_s, {}), 0);
    QCOMPARE(db.transactionDepth(), 0);
}

void tst_Reconnect::aSaveWhileTheServerStaysDownSaysSoAndWritesNothing()
{
    MessageRecorder messages;
    Database &db = m_test->db();
    bool down = false;
    // Acts only while down is true, which is set after the stop and cleared after the start, so an
    // early return at any point leaves the server running without starting it twice.
    auto startAgain = qScopeGuard([&] {
        if (down)
            runServerCommand("VIREO_TEST_PG_START");
    });
    QVERIFY(!runCommand([&] {
        Transaction t(db);
        db.exec(u"INSERT INTO Visits (PRNo, Name) VALUES (?, ?)"_s, {u"202612-00005"_s, u"E"_s});
        runServerCommand("VIREO_TEST_PG_STOP");
        down = true;
        db.exec(u"INSERT INTO Postings (PRNo, Amount) VALUES (?, ?)"_s, {u"202612-00005"_s, 1});
        t.commit();
    }));
    QCOMPARE(messages.shown.size(), 1);
    // A different text from that of a loss followed by a successful re-open: here the save is lost
    // and the server cannot be reached either.
    QCOMPARE(messages.shown[0].text, transactionLostUnreachableText());
    runServerCommand("VIREO_TEST_PG_START");
    down = false;
    QCOMPARE(CountRecords(db, u"Visits"_s, {}), 0);
    QCOMPARE(CountRecords(db, u"Postings"_s, {}), 0);
    QCOMPARE(db.transactionDepth(), 0);
}

void tst_Reconnect::statementsPreparedBeforeARestartArePreparedAgain()
{
    MessageRecorder messages;
    Database &db = m_test->db();
    // The three texts are kept and reused unchanged, so that the calls after the restart ask for
    // the very statements that were prepared before it.
    const QString insertVisit = u"INSERT INTO Visits (PRNo, Name) VALUES (?, ?)"_s;
    const QString insertPosting = u"INSERT INTO Postings (PRNo, Amount) VALUES (?, ?)"_s;
    const QString count = u"SELECT COUNT(*) FROM Postings WHERE PRNo = ?"_s;
    auto save = [&](const QString &prNo) {
        Transaction t(db);
        db.exec(insertVisit, {prNo, u"F"_s});
        db.exec(insertPosting, {prNo, 1});
        t.commit();
    };
    QVERIFY(runCommand([&] { save(u"202612-00006"_s); }));
    QCOMPARE(db.scalar(count, {u"202612-00006"_s})->toInt(), 1);
    // At least the two inserts and the count are cached by now; without this the restart would
    // have no prepared statements to invalidate.
    QVERIFY(db.cachedCount() >= 3);

    // The server forgets every prepared statement: none of the old names may be used again.
    restartServer();
    // The loss is met at the start of a new save, before anything was written, so the save goes
    // through on the re-opened connection and the user sees nothing.
    QVERIFY(runCommand([&] { save(u"202612-00007"_s); }));
    QCOMPARE(db.reconnectCount(), 1);
    QCOMPARE(db.scalar(count, {u"202612-00007"_s})->toInt(), 1);

    // A restart in the middle of a save: the save fails whole, the next one stores.
    QVERIFY(!runCommand([&] {
        Transaction t(db);
        db.exec(insertVisit, {u"202612-00008"_s, u"G"_s});
        restartServer();
        db.exec(insertPosting, {u"202612-00008"_s, 1});
        t.commit();
    }));
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].text, transactionLostText());
    QVERIFY(runCommand([&] { save(u"202612-00008"_s); }));
    QCOMPARE(db.scalar(count, {u"202612-00008"_s})->toInt(), 1);
    // Visits 00006, 00007 and 00008: the failed first try of 00008 left no row, and its repeat
    // stored exactly one.
    QCOMPARE(CountRecords(db, u"Visits"_s, {}), 3);
    QCOMPARE(messages.shown.size(), 1);
}

// No widgets are created here, so a core application without a display is enough.
QTEST_GUILESS_MAIN(tst_Reconnect)
#include "tst_Reconnect.moc"
