// The Management Section, driven offscreen through its widgets.
#include "DataHelpers.h"
#include "MessageRecorder.h"
#include "PasswordHash.h"
#include "Schema.h"
#include "Settings.h"
#include "TestDatabase.h"
#include "TestWorkstation.h"
#include "UserAccounts.h"
#include "Widgets.h"
#include "frmManagement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Each test works on a fresh workstation with an open shared connection and drives the Management
// Section through its named widgets. After unlock() a test fills boxes and clicks buttons, then
// compares the recorded messages and the rows in the database. Users reach the tables in three
// ways: through the screen, through saveUser() on the shared connection, or through a second
// connection that plays another workstation. The screen learns of changes made outside it only
// when it reads again, which is why clearAll() or "Clear" often follows such a change.
class tst_frmManagement : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensBehindItsOwnPassword();
    void aNewUserWithoutAddressAndPhone();
    void aUserWithoutANameIsNotSaved();
    void deleteRefusesAUserWithRecordsAndAsksOtherwise();
    void changingTheManagementPassword();
    void rightsAreEditedPerSection();
    void theUserFilterIsRemembered();
    void theRightsTabSavesOnlyTheUserItShows();
    void aNewUserTakesItsNumberAtSave();
    void aUserWithoutAPasswordIsRefused();
    void deleteActsOnlyOnTheUserLoadedForEditing();
    void savingRightsKeepsASeePatientTheListHasNoItemFor();
    void rightsAreNeverSavedOntoADeletedUser();

private:
    template<typename T> T *get(const char *name) { return requireChild<T>(m_screen.get(), name); }
    // Sends a real mouse press and release, so a disabled button would not react.
    void click(const char *name) { QTest::mouseClick(get<QPushButton>(name), Qt::LeftButton); }
    // Opens the section with the management password a fresh database accepts. The tabs stay
    // hidden until this has run.
    void unlock()
    {
        get<QLineEdit>("txtAdminPassword")->setText(u"Tulpa"_s);
        click("cmdAdminLogin");
    }
    // The shared connection that init() opened. Another workstation is played by a separate
    // connection from m_workstation->connect().
    Database &db() { return SharedConnection(); }
    // Loads the user from the grid as a double click does.
    void loadFromGrid(qint64 uid)
    {
        auto *grid = get<QTableWidget>("grdUsers");
        // Column 0 holds the user number as text, so the row is found whatever the sorting or
        // filter.
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (grid->item(row, 0)->text() == QString::number(uid)) {
                // Emits the grid's signal directly, so the row need not be scrolled into view.
                grid->cellDoubleClicked(row, 0);
                return;
            }
        }
        // QFAIL returns from this helper only: the test is marked as failed, but its following
        // lines still run.
        QFAIL(qPrintable(u"user %1 is not in the grid"_s.arg(uid)));
    }
    // Each list entry carries its user number as item data. findData() gives -1 for a user the
    // list does not offer, and setting that index would leave no user chosen, hence the check.
    void pickRightsUser(qint64 uid)
    {
        auto *users = get<QComboBox>("cboUser");
        const int index = users->findData(uid);
        QVERIFY(index >= 0);
        users->setCurrentIndex(index);
    }

    // Declared in the order init() fills them, so even without cleanup() the screen would be
    // destroyed first and the workstation last.
    std::unique_ptr<TestWorkstation> m_workstation;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<frmManagement> m_screen;
};

void tst_frmManagement::init()
{
    m_workstation = std::make_unique<TestWorkstation>();
    // The connection must be open before the screen is built, as no login screen runs here to open
    // it.
    m_workstation->openSharedConnection();
    m_messages = std::make_unique<MessageRecorder>();
    m_screen = std::make_unique<frmManagement>();
    m_screen->show();
}

void tst_frmManagement::cleanup()
{
    m_screen.reset();
    m_messages.reset();
    m_workstation.reset();
}

void tst_frmManagement::opensBehindItsOwnPassword()
{
    QVERIFY(!get<QTabWidget>("tabManagement")->isVisible());
    // The management password is stored as an Argon2id hash, never as plain text.
    QVERIFY(SettingValue(db(), 1, u"Valu1"_s).get().toString().startsWith(u"$argon2id$"_s));

    // Differs from the accepted password only in the case of its first letter, so the check must
    // be case-sensitive.
    get<QLineEdit>("txtAdminPassword")->setText(u"tulpa"_s);
    // Return in the box must work like the button, which unlock() uses below.
    QTest::keyClick(get<QLineEdit>("txtAdminPassword"), Qt::Key_Return);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Login"_s);
    QCOMPARE(m_messages->shown[0].text, u"Password Invalid. Can not login"_s);
    QVERIFY(!get<QTabWidget>("tabManagement")->isVisible());

    unlock();
    QVERIFY(get<QTabWidget>("tabManagement")->isVisible());
    // The session user is now "Administrator", which is not the name of user 0 in the Users table:
    // that one is "admin".
    QCOMPARE(currentUser().name, u"Administrator"_s);
    // The grid never carries a password column.
    auto *grid = get<QTableWidget>("grdUsers");
    QCOMPARE(grid->columnCount(), 5);
    for (int c = 0; c < grid->columnCount(); ++c)
        QVERIFY(grid->horizontalHeaderItem(c)->text() != u"PW"_s);
    // Only user 0 exists, so the next free number is 1.
    QCOMPARE(get<QLineEdit>("txtSNO")->text(), u"1"_s);
}

void tst_frmManagement::aNewUserWithoutAddressAndPhone()
{
    unlock();
    QTest::keyClicks(get<QLineEdit>("txtName"), u"SADIA"_s);
    QTest::keyClicks(get<QLineEdit>("txtPassword"), u"desk 1"_s);
    click("cmdSave");
    // Empty address and phone boxes raise no message; the defaults checked below are stored
    // instead.
    QVERIFY(m_messages->shown.isEmpty());
    const auto row = LoadRowValues(
        db(), u"SELECT Address, Contact, SeePat, PW FROM Users WHERE UID = 1"_s, {}, 4);
    QCOMPARE(row[0].toString(), u"ABC"_s);
    QCOMPARE(row[1].toString(), u"00"_s);
    QCOMPARE(row[2].toString(), u"-1     None"_s);
    // The column holds a hash, so the password is verified against it rather than compared.
    QVERIFY(verifyPassword(row[3].toString(), u"desk 1"_s));
    // Saving a new user also creates its 12 rows of rights.
    QCOMPARE(CountRecords(db(), u"UsrRight"_s, u"UID = 1"_s), 12);
    QCOMPARE(get<QTableWidget>("grdUsers")->rowCount(), 2);

    // Loading the row back shows no password; saving it again keeps the stored one.
    get<QTableWidget>("grdUsers")->cellDoubleClicked(1, 0);
    // Row 0 is user 0, so row 1 is the user just saved.
    QCOMPARE(get<QLineEdit>("txtName")->text(), u"SADIA"_s);
    QVERIFY(get<QLineEdit>("txtPassword")->text().isEmpty());
    QCOMPARE(get<QCheckBox>("chkActive")->text(), u"Is Active? (Yes)"_s);
    get<QCheckBox>("chkActive")->setChecked(false);
    QCOMPARE(get<QCheckBox>("chkActive")->text(), u"Is Active? (No)"_s);
    click("cmdSave");
    QVERIFY(CheckLogin(db(), u"1"_s, u"SADIA"_s, u"desk 1"_s) == std::nullopt); // inactive now
    // Still two users: the second save updated user 1 instead of adding a third.
    QCOMPARE(CountRecords(db(), u"Users"_s, {}), 2);
}

void tst_frmManagement::aUserWithoutANameIsNotSaved()
{
    unlock();
    // Name and password are both empty, but only the name is reported: it is checked first and
    // stops the save.
    click("cmdSave");
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Name"_s);
    QCOMPARE(m_messages->shown[0].text, u"Enter User Name please."_s);
    QCOMPARE(CountRecords(db(), u"Users"_s, {}), 1);
}

void tst_frmManagement::deleteRefusesAUserWithRecordsAndAsksOtherwise()
{
    unlock();
    // User 0 has records attached, so the refusal comes without a question and no answer is
    // queued.
    loadFromGrid(0);
    click("cmdDelete");
    QCOMPARE(m_messages->shown.last().title, u"Delete"_s);
    QCOMPARE(
        m_messages->shown.last().text, u"The User has some records attached. Cannot delete it."_s);

    // Without a number given, saveUser() picks one and returns it. It accepts an empty password;
    // the rule against that belongs to the screen's "Save".
    const qint64 uid = saveUser(db(), {std::nullopt, u"TEMP"_s, {}, {}, {}, true});
    // The user was added behind the screen's back, so the grid has to be read again before
    // loadFromGrid() can find it.
    m_screen->clearAll();
    loadFromGrid(uid);
    // Queues the reply the recorder gives to the next question. After "No" the user stays loaded,
    // so the second "Delete" needs no new double click.
    m_messages->answers = {Messages::Answer::No};
    click("cmdDelete");
    QCOMPARE(m_messages->shown.last().text, u"Are you sure to delete this user?"_s);
    QCOMPARE(CountRecords(db(), u"Users"_s, u"UID = ?"_s, {uid}), 1);
    m_messages->answers = {Messages::Answer::Yes};
    click("cmdDelete");
    QCOMPARE(CountRecords(db(), u"Users"_s, u"UID = ?"_s, {uid}), 0);
    // The rights go with the user; rows left behind could pass to a later user who gets the same
    // number.
    QCOMPARE(CountRecords(db(), u"UsrRight"_s, u"UID = ?"_s, {uid}), 0);
}

void tst_frmManagement::changingTheManagementPassword()
{
    unlock();
    get<QLineEdit>("txtOldPassword")->setText(u"wrong"_s);
    // The new password boxes are still empty, but the wrong old password is reported first.
    click("cmdSaveAdmin");
    QCOMPARE(m_messages->shown.last().title, u"Password"_s);
    QCOMPARE(
        m_messages->shown.last().text, u"Administrator Password in incorrect. Re-try please."_s);

    get<QLineEdit>("txtOldPassword")->setText(u"Tulpa"_s);
    get<QLineEdit>("txtNewPassword")->setText(u"N3w pass"_s);
    // Only the capital P differs, so the two entries must be compared case-sensitively.
    get<QLineEdit>("txtConfirmPassword")->setText(u"N3w Pass"_s);
    click("cmdSaveAdmin");
    QCOMPARE(m_messages->shown.last().text, u"Confirm password does not match. Retry it please"_s);

    // Only this box is corrected: a failed try leaves the other two filled in.
    get<QLineEdit>("txtConfirmPassword")->setText(u"N3w pass"_s);
    click("cmdSaveAdmin");
    QCOMPARE(m_messages->shown.last().title, u"Login"_s);
    QCOMPARE(m_messages->shown.last().text, u"Login Changed"_s);
    QCOMPARE(m_messages->shown.last().icon, Messages::Icon::Information);
    // Both directions count: the new password must open the section and the old one must not.
    QVERIFY(checkManagementPassword(db(), u"N3w pass"_s));
    QVERIFY(!checkManagementPassword(db(), u"Tulpa"_s));
}

void tst_frmManagement::rightsAreEditedPerSection()
{
    const qint64 uid = saveUser(db(), {std::nullopt, u"DESK"_s, {}, {}, u"pw"_s, true});
    m_screen->clearAll();
    unlock();
    auto *users = get<QComboBox>("cboUser");
    const int index = users->findData(uid);
    QVERIFY(index >= 0);
    users->setCurrentIndex(index);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so it is emitted here by hand.
    users->activated(index);

    // The object names are built from section number and flag name: "chk2_Rvw" is the Rvw box of
    // section 2, here its main box.
    auto *main = get<QCheckBox>("chk2_Rvw");
    auto *save = get<QCheckBox>("chk2_RSav");
    // isHidden() is asked because isVisible() is also false for a widget whose tab is not in
    // front.
    QVERIFY(get<QFrame>("fraDetail2")->isHidden());
    main->setChecked(true);
    QVERIFY(!get<QFrame>("fraDetail2")->isHidden());
    save->setChecked(true);
    click("cmdSaveRights");
    QCOMPARE(m_messages->shown.last().title, u"Rights"_s);
    QCOMPARE(m_messages->shown.last().text, u"User Right saved."_s);
    // Starts with no rights at all, so the comparison also proves that no other flag was written.
    SectionRights expected;
    expected.set(2, Flag::Rvw, true);
    expected.set(2, Flag::RSav, true);
    QCOMPARE(UserRights(db(), uid), expected);
    // "See Patient of" was not touched: a new user's stays as it was stored.
    QCOMPARE(LookupValue(db(), u"Users"_s, u"SeePat"_s, u"UID = ?"_s, {uid}).get().toString(),
        u"-1     None"_s);

    // Clearing a section's main box clears its detailed boxes.
    main->setChecked(false);
    QVERIFY(!save->isChecked());
    // The hidden sections' tabs are not shown.
    auto *sections = get<QTabWidget>("tabSections");
    // Tab indexes count from 0: these are the third and the fourth tab.
    QVERIFY(!sections->isTabVisible(2));
    QVERIFY(sections->isTabVisible(3));
}

void tst_frmManagement::theUserFilterIsRemembered()
{
    unlock();
    QVERIFY(get<QRadioButton>("optActive")->isChecked());
    // The last value marks the user as not active, so the default filter leaves it out.
    saveUser(db(), {std::nullopt, u"GONE"_s, {}, {}, {}, false});
    QTest::mouseClick(get<QRadioButton>("optNonActive"), Qt::LeftButton);
    // The choice is stored at the click, with no "Save" needed: "2" stands for the non-active
    // users.
    QCOMPARE(OptionValue(db(), 4, u"Valu1"_s).get().toString(), u"2"_s);
    // Only GONE is listed, since user 0 is active; "All" then shows both.
    QCOMPARE(get<QTableWidget>("grdUsers")->rowCount(), 1);
    QTest::mouseClick(get<QRadioButton>("optAll"), Qt::LeftButton);
    QCOMPARE(get<QTableWidget>("grdUsers")->rowCount(), 2);
}

void tst_frmManagement::theRightsTabSavesOnlyTheUserItShows()
{
    SectionRights everything;
    // Sections count from 1 up to and including SectionCount, flags from 0 up to but not including
    // FlagCount.
    for (int section = 1; section <= SectionCount; ++section)
        for (int f = 0; f < FlagCount; ++f)
            everything.set(section, Flag(f), true);
    QCOMPARE(UserRights(db(), 0), everything);
    const qint64 desk = saveUser(db(), {std::nullopt, u"DESK"_s, {}, {}, u"pw"_s, true});
    SectionRights deskRights;
    deskRights.set(2, Flag::Rvw, true);
    // One right in section 2 is enough to tell the two users apart: the administrator has both
    // chk1_Rvw and chk2_Rvw ticked, DESK only the second.
    saveUserRights(db(), desk, deskRights, u"0      All"_s);
    m_screen->clearAll();
    unlock();

    // Saving at once writes back the rights of the user shown first: the administrator's.
    QVERIFY(get<QCheckBox>("chk1_Rvw")->isChecked());
    // No user has been picked yet. Boxes still empty at this point would wipe out the
    // administrator's rights.
    click("cmdSaveRights");
    QCOMPARE(m_messages->shown.last().text, u"User Right saved."_s);
    QCOMPARE(UserRights(db(), 0), everything);

    // Picking a user shows that user's rights; "Clear" goes back to the first user's.
    auto *users = get<QComboBox>("cboUser");
    // The change of index alone must load the rights; activated() is not emitted here.
    users->setCurrentIndex(users->findData(desk));
    QVERIFY(!get<QCheckBox>("chk1_Rvw")->isChecked());
    QVERIFY(get<QCheckBox>("chk2_Rvw")->isChecked());
    click("cmdClear");
    QCOMPARE(users->currentData().toLongLong(), qint64(0));
    QVERIFY(get<QCheckBox>("chk1_Rvw")->isChecked());
    click("cmdSaveRights");
    QCOMPARE(UserRights(db(), 0), everything);

    // A flag without a box keeps what is stored, even when it changed after loading.
    users->setCurrentIndex(users->findData(desk));
    db().exec(u"UPDATE UsrRight SET RL = 1 WHERE UID = ? AND Sect = 7"_s, {desk});
    // The save must merge this box into the stored rights. Writing back the set loaded earlier
    // would reset the RL flag just changed in section 7.
    get<QCheckBox>("chk2_RSav")->setChecked(true);
    click("cmdSaveRights");
    deskRights.set(2, Flag::RSav, true);
    deskRights.set(7, Flag::RL, true);
    QCOMPARE(UserRights(db(), desk), deskRights);

    // With no user to show, nothing is saved.
    db().exec(u"UPDATE Users SET Act = 0"_s);
    // The list offers active users only, so after the update above it is refilled with none.
    click("cmdClear");
    QCOMPARE(users->count(), 0);
    // Earlier saves left messages in the recorder, so the count is taken first and exactly one
    // more is expected.
    const int shown = int(m_messages->shown.size());
    click("cmdSaveRights");
    QCOMPARE(m_messages->shown.size(), shown + 1);
    QCOMPARE(m_messages->shown.last().icon, Messages::Icon::Critical);
    QCOMPARE(m_messages->shown.last().title, u"Rights"_s);
    QCOMPARE(m_messages->shown.last().text,
        u"Choose the user whose rights are to be saved in \"User Name:\" please."_s);
    QCOMPARE(UserRights(db(), 0), everything);
}

void tst_frmManagement::aNewUserTakesItsNumberAtSave()
{
    unlock();
    // The number shown is only a forecast; nothing is reserved until "Save".
    QCOMPARE(get<QLineEdit>("txtSNO")->text(), u"1"_s);
    // Another workstation adds a user meanwhile and takes that number.
    const auto other = m_workstation->connect();
    QCOMPARE(saveUser(*other, {std::nullopt, u"OTHER"_s, u"Ward"_s, {}, u"o"_s, true}), 1);

    get<QLineEdit>("txtName")->setText(u"NADIA"_s);
    get<QLineEdit>("txtPassword")->setText(u"front 1"_s);
    click("cmdSave");
    QVERIFY(m_messages->shown.isEmpty());
    // The box now shows the number really taken: 1 went to OTHER, so NADIA got 2.
    QCOMPARE(get<QLineEdit>("txtSNO")->text(), u"2"_s);
    // Each row comes back as its columns joined by "|". The list stands in parentheses because
    // braces do not keep the macro from splitting at the commas.
    QCOMPARE(queryRows(db(), u"SELECT UID, Name, Address FROM Users ORDER BY UID"_s),
        (QStringList {u"0|admin|ABC"_s, u"1|OTHER|Ward"_s, u"2|NADIA|ABC"_s}));

    // Saving again updates the user just saved.
    get<QLineEdit>("txtAddress")->setText(u"Gate 2"_s);
    click("cmdSave");
    // Only the address of user 2 has changed and there is no fourth row, so the form stays on the
    // saved user.
    QCOMPARE(queryRows(db(), u"SELECT UID, Name, Address FROM Users ORDER BY UID"_s),
        (QStringList {u"0|admin|ABC"_s, u"1|OTHER|Ward"_s, u"2|NADIA|Gate 2"_s}));
    // The second save must not have touched the password.
    QVERIFY(CheckLogin(db(), u"2"_s, u"NADIA"_s, u"front 1"_s));
}

void tst_frmManagement::aUserWithoutAPasswordIsRefused()
{
    // Stored without a password by an earlier version.
    db().exec(u"INSERT INTO Users (UID, Name, Address, Contact, Act) "
              "VALUES (7, 'NOPASS', 'ABC', '00', 1)"_s);
    // The row was inserted directly because the screen would refuse such a user; the grid has to
    // read it in.
    m_screen->clearAll();
    unlock();
    // Checks for exactly one message and then clears the recorder, so the next refusal is counted
    // from zero again.
    auto refused = [this] {
        QCOMPARE(m_messages->shown.size(), 1);
        QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Critical);
        QCOMPARE(m_messages->shown[0].title, u"Password"_s);
        QCOMPARE(m_messages->shown[0].text,
            u"A user without a password can not log in. Enter the password please."_s);
        m_messages->shown.clear();
    };
    get<QLineEdit>("txtName")->setText(u"NEWCOMER"_s);
    click("cmdSave");
    refused();
    // User 0 and NOPASS only: the newcomer was not stored.
    QCOMPARE(CountRecords(db(), u"Users"_s, {}), 2);

    auto *grid = get<QTableWidget>("grdUsers");
    grid->cellDoubleClicked(1, 0);
    QCOMPARE(get<QLineEdit>("txtName")->text(), u"NOPASS"_s);
    get<QLineEdit>("txtAddress")->setText(u"Lab"_s);
    click("cmdSave");
    refused();
    // A refused save changes nothing, so the address is still "ABC" and not "Lab".
    QCOMPARE(LookupValue(db(), u"Users"_s, u"Address"_s, u"UID = 7"_s).get().toString(), u"ABC"_s);

    // The form still holds user 7 with the new address, so adding a password is all the save
    // needs.
    get<QLineEdit>("txtPassword")->setText(u"lab 7"_s);
    click("cmdSave");
    QVERIFY(m_messages->shown.isEmpty());
    QVERIFY(CheckLogin(db(), u"7"_s, u"NOPASS"_s, u"lab 7"_s));
}

void tst_frmManagement::deleteActsOnlyOnTheUserLoadedForEditing()
{
    unlock();
    // With the form cleared no user is loaded, and the 1 in the number box is only the next free
    // number.
    click("cmdClear");
    QCOMPARE(get<QLineEdit>("txtSNO")->text(), u"1"_s);
    // Another workstation adds a user meanwhile and takes the number "SNO:" shows.
    const auto other = m_workstation->connect();
    QCOMPARE(saveUser(*other, {std::nullopt, u"OTHER"_s, {}, {}, u"o"_s, true}), 1);

    // A "Yes" is ready, so a delete that went by the number shown would really remove OTHER and
    // fail the checks below.
    m_messages->answers = {Messages::Answer::Yes};
    click("cmdDelete");
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Critical);
    QCOMPARE(m_messages->shown[0].title, u"Delete"_s);
    QCOMPARE(m_messages->shown[0].text, u"Choose the user to be deleted from the list please."_s);
    // Counted through the other workstation's connection: its user and all 12 rows of rights are
    // still there.
    QCOMPARE(CountRecords(*other, u"Users"_s, u"UID = 1"_s), 1);
    QCOMPARE(CountRecords(*other, u"UsrRight"_s, u"UID = 1"_s), 12);

    // Once deleted, the user is no longer loaded: a second "Delete" deletes nothing more.
    m_screen->clearAll();
    loadFromGrid(1);
    m_messages->shown.clear();
    m_messages->answers = {Messages::Answer::Yes};
    click("cmdDelete");
    QCOMPARE(m_messages->shown.last().text, u"Are you sure to delete this user?"_s);
    QCOMPARE(CountRecords(*other, u"Users"_s, u"UID = 1"_s), 0);
    // A later user may even take the deleted number again.
    const qint64 later = saveUser(*other, {std::nullopt, u"LATER"_s, {}, {}, u"l"_s, true});
    m_messages->shown.clear();
    // Again a "Yes" is ready: if the form still held the deleted number, the later user could be
    // removed in its place.
    m_messages->answers = {Messages::Answer::Yes};
    click("cmdDelete");
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].text, u"Choose the user to be deleted from the list please."_s);
    QCOMPARE(CountRecords(*other, u"Users"_s, u"UID = ?"_s, {later}), 1);
}

void tst_frmManagement::savingRightsKeepsASeePatientTheListHasNoItemFor()
{
    unlock();
    get<QLineEdit>("txtName")->setText(u"NADIA"_s);
    get<QLineEdit>("txtPassword")->setText(u"front 1"_s);
    click("cmdSave");
    QCOMPARE(get<QLineEdit>("txtSNO")->text(), u"1"_s);
    click("cmdClear");
    // Shows the new user on the rights tab. Its stored value "-1     None" has no entry in the
    // list box.
    pickRightsUser(1);
    auto seePatient = [this] {
        return LookupValue(db(), u"Users"_s, u"SeePat"_s, u"UID = 1"_s).get().toString();
    };
    QCOMPARE(seePatient(), u"-1     None"_s);
    click("cmdSaveRights");
    QCOMPARE(m_messages->shown.last().text, u"User Right saved."_s);
    // Saving must keep the stored value when the list can not show it, instead of writing an empty
    // or other entry over it.
    QCOMPARE(seePatient(), u"-1     None"_s);

    // An item chosen in the list is what is saved.
    auto *list = get<QComboBox>("cboSeePatient");
    // findText() needs the exact text, all the spaces included; a miss gives -1 and would clear
    // the choice.
    list->setCurrentIndex(list->findText(u"0      All"_s));
    click("cmdSaveRights");
    QCOMPARE(seePatient(), u"0      All"_s);
}

void tst_frmManagement::rightsAreNeverSavedOntoADeletedUser()
{
    // Both users are active, as the rights list offers no others.
    const qint64 desk = saveUser(db(), {std::nullopt, u"DESK"_s, {}, {}, u"pw"_s, true});
    const qint64 ward = saveUser(db(), {std::nullopt, u"WARD"_s, {}, {}, u"pw"_s, true});
    m_screen->clearAll();
    unlock();
    auto *users = get<QComboBox>("cboUser");

    // Deleted here: the rights list no longer offers the user, and the rights shown are of
    // the user the list shows now.
    pickRightsUser(desk);
    // The same user is now open for editing and shown on the rights tab, so the delete has to
    // bring both up to date.
    loadFromGrid(desk);
    m_messages->answers = {Messages::Answer::Yes};
    click("cmdDelete");
    QCOMPARE(CountRecords(db(), u"Users"_s, u"UID = ?"_s, {desk}), 0);
    QCOMPARE(users->findData(desk), -1);
    // The list falls back to its first user, the administrator, whose section 1 box is ticked;
    // DESK had no rights.
    QCOMPARE(users->currentData().toLongLong(), qint64(0));
    QVERIFY(get<QCheckBox>("chk1_Rvw")->isChecked());
    m_messages->shown.clear();
    click("cmdSaveRights");
    QCOMPARE(m_messages->shown.last().text, u"User Right saved."_s);
    // The save went to the administrator and brought no rows back for the deleted user.
    QCOMPARE(CountRecords(db(), u"UsrRight"_s, u"UID = ?"_s, {desk}), 0);

    // Deleted by another workstation while its rights are shown: nothing is written.
    pickRightsUser(ward);
    // An unsaved change, so that the save has something to write for WARD.
    get<QCheckBox>("chk2_Rvw")->setChecked(true);
    const auto other = m_workstation->connect();
    // The screen is not told of this and still shows WARD, so the save itself must find out that
    // the user is gone.
    deleteUser(*other, ward);
    m_messages->shown.clear();
    click("cmdSaveRights");
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Critical);
    QCOMPARE(
        m_messages->shown[0].text, u"This user no longer exists. Choose the user again please."_s);
    // Rights written now would belong to no user and could pass to whoever gets the number next.
    QCOMPARE(CountRecords(db(), u"UsrRight"_s, u"UID = ?"_s, {ward}), 0);
    QCOMPARE(CountRecords(db(), u"Users"_s, u"UID = ?"_s, {ward}), 0);
}

// Supplies main() with a QApplication and runs the slots in the order they are declared.
QTEST_MAIN(tst_frmManagement)
#include "tst_frmManagement.moc"
