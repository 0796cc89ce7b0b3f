/*
 * Builds and runs the administrator's screen: a password line and, hidden until that password is
 * accepted, tabs for users, for the administrator's password and for user rights. The constructor
 * creates the controls first and openScreen() then fills them from the database. Two optional ids
 * guard the writes: m_editedUser tells which user Save updates and Delete removes, and m_rightsOf
 * tells whose rights the boxes show. Lists are reloaded after changes, and the rights boxes are
 * created, loaded and saved by walking rightsSections().
 */
#include "frmManagement.h"

#include "CommandRunner.h"
#include "DataHelpers.h"
#include "KeyFilters.h"
#include "ListFillers.h"
#include "Messages.h"
#include "RightsBoxes.h"
#include "Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// The same flag occurs in several sections, so the section number is part of the key. Inserts and
// lookups must both use this function: value() gives a null pointer for an unknown key, and the
// callers use the result unchecked.
QString boxKey(int section, Flag flag)
{
    return QString::number(section) + u'/' + flagColumn(flag);
}

// The parent owns the new edit. Pass false for enterMovesNext where Enter has another job, as in
// the administrator's password box, where it logs in.
QLineEdit *field(
    QWidget *parent, const QString &name, bool masked = false, bool enterMovesNext = true)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    installFocusHighlight(edit);
    if (enterMovesNext)
        installEnterMovesNext(edit);
    return edit;
}

void setActiveCaption(QCheckBox *box)
{
    box->setText(box->isChecked() ? u"Is Active? (Yes)"_s : u"Is Active? (No)"_s);
}

} // namespace

frmManagement::frmManagement(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"frmManagement"_s);
    setWindowTitle(u"Administrator"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildPasswordFrame());
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"tabManagement"_s);
    m_tabs->addTab(buildUsersTab(), u"Users"_s);
    m_tabs->addTab(buildAdministratorTab(), u"Administrator Login"_s);
    m_tabs->addTab(buildRightsTab(), u"User Rights"_s);
    m_tabs->setVisible(false);
    layout->addWidget(m_tabs, 1);
    // Has to come last: it fills the user list, the combo boxes and the section tabs that the
    // three build functions create.
    openScreen();
}

QWidget *frmManagement::buildPasswordFrame()
{
    m_passwordFrame = new QFrame(this);
    m_passwordFrame->setObjectName(u"fraPassword"_s);
    auto *row = new QHBoxLayout(m_passwordFrame);
    auto *caption = new QLabel(u"Enter Password:"_s, m_passwordFrame);
    caption->setObjectName(u"lblEnterPassword"_s);
    m_adminPassword = field(m_passwordFrame, u"txtAdminPassword"_s, true, false);
    auto *login = commandButton(m_passwordFrame, u"cmdAdminLogin"_s, u"Login"_s);
    auto *close = commandButton(m_passwordFrame, u"cmdClose"_s, u"Close"_s);
    row->addWidget(caption);
    row->addWidget(m_adminPassword, 1);
    row->addWidget(login);
    row->addWidget(close);
    // Enter in the box and the Login button take the same path.
    connect(m_adminPassword, &QLineEdit::returnPressed, this, &frmManagement::adminLogin);
    connect(login, &QPushButton::clicked, this, &frmManagement::adminLogin);
    connect(close, &QPushButton::clicked, this, &frmManagement::closeRequested);
    return m_passwordFrame;
}

QWidget *frmManagement::buildUsersTab()
{
    auto *tab = new QWidget(this);
    auto *layout = new QVBoxLayout(tab);
    auto *filters = new QHBoxLayout;
    m_optActive = new QRadioButton(u"Active Only"_s, tab);
    m_optActive->setObjectName(u"optActive"_s);
    m_optNonActive = new QRadioButton(u"Non Active Only"_s, tab);
    m_optNonActive->setObjectName(u"optNonActive"_s);
    m_optAll = new QRadioButton(u"Show All"_s, tab);
    m_optAll->setObjectName(u"optAll"_s);
    for (QRadioButton *option : {m_optActive, m_optNonActive, m_optAll})
        filters->addWidget(option);
    filters->addStretch();
    // The clicked signal comes from the user's action and not from setChecked(), so openScreen()
    // can select a button without writing the option again.
    connect(
        m_optActive, &QRadioButton::clicked, this, [this] { setFilter(UserFilter::ActiveOnly); });
    connect(m_optNonActive, &QRadioButton::clicked, this,
        [this] { setFilter(UserFilter::NonActiveOnly); });
    connect(m_optAll, &QRadioButton::clicked, this, [this] { setFilter(UserFilter::ShowAll); });
    layout->addLayout(filters);

    m_users = new QTableWidget(tab);
    m_users->setObjectName(u"grdUsers"_s);
    m_users->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_users->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_users->verticalHeader()->hide();
    // A double click is what turns the form from adding a user into editing one.
    connect(m_users, &QTableWidget::cellDoubleClicked, this,
        [this](int row, int) { loadUserFromGrid(row); });
    layout->addWidget(m_users, 1);

    auto *frame = new QGroupBox(u"Add /Edit Users"_s, tab);
    auto *form = new QFormLayout(frame);
    m_sno = field(frame, u"txtSNO"_s);
    m_sno->setReadOnly(true);
    m_name = field(frame, u"txtName"_s);
    m_address = field(frame, u"txtAddress"_s);
    m_phone = field(frame, u"txtPhone"_s);
    m_password = field(frame, u"txtPassword"_s, true);
    m_showCharacters = new QCheckBox(u"Show Characters"_s, frame);
    m_showCharacters->setObjectName(u"chkShowCharacters"_s);
    m_active = new QCheckBox(frame);
    m_active->setObjectName(u"chkActive"_s);
    // The toggled signal comes only with a change, so the starting caption has to be set by hand.
    setActiveCaption(m_active);
    connect(m_active, &QCheckBox::toggled, this, [this] { setActiveCaption(m_active); });
    connect(m_showCharacters, &QCheckBox::toggled, this, [this](bool show) {
        m_password->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
    });
    form->addRow(u"SNO:"_s, m_sno);
    form->addRow(u"Name:"_s, m_name);
    form->addRow(u"Address:"_s, m_address);
    form->addRow(u"Ph. No:"_s, m_phone);
    form->addRow(u"Password:"_s, m_password);
    form->addRow(QString(), m_showCharacters);
    form->addRow(QString(), m_active);
    auto *buttons = new QHBoxLayout;
    auto *save = commandButton(frame, u"cmdSave"_s, u"Save"_s);
    auto *remove = commandButton(frame, u"cmdDelete"_s, u"Delete"_s);
    auto *clear = commandButton(frame, u"cmdClear"_s, u"Clear"_s);
    buttons->addWidget(save);
    buttons->addWidget(remove);
    buttons->addWidget(clear);
    form->addRow(buttons);
    connect(save, &QPushButton::clicked, this, &frmManagement::saveUser);
    connect(remove, &QPushButton::clicked, this, &frmManagement::deleteUser);
    connect(clear, &QPushButton::clicked, this, &frmManagement::clearAll);
    layout->addWidget(frame);
    return tab;
}

QWidget *frmManagement::buildAdministratorTab()
{
    auto *tab = new QWidget(this);
    auto *form = new QFormLayout(tab);
    m_oldPassword = field(tab, u"txtOldPassword"_s, true);
    m_newPassword = field(tab, u"txtNewPassword"_s, true);
    m_confirmPassword = field(tab, u"txtConfirmPassword"_s, true);
    form->addRow(u"Old Password:"_s, m_oldPassword);
    form->addRow(u"New Password:"_s, m_newPassword);
    form->addRow(u"Confirm Password :"_s, m_confirmPassword);
    auto *buttons = new QHBoxLayout;
    auto *save = commandButton(tab, u"cmdSaveAdmin"_s, u"Save"_s);
    auto *clear = commandButton(tab, u"cmdClearAdmin"_s, u"Clear"_s);
    buttons->addWidget(save);
    buttons->addWidget(clear);
    form->addRow(buttons);
    connect(save, &QPushButton::clicked, this, &frmManagement::saveAdministratorPassword);
    // Empties just this tab's three boxes, unlike clearAll(), which empties the line edits of the
    // whole screen.
    connect(clear, &QPushButton::clicked, this, [this] {
        for (QLineEdit *edit : {m_oldPassword, m_newPassword, m_confirmPassword})
            edit->clear();
        m_oldPassword->setFocus();
    });
    return tab;
}

QWidget *frmManagement::buildRightsTab()
{
    auto *tab = new QWidget(this);
    auto *layout = new QVBoxLayout(tab);
    auto *userRow = new QHBoxLayout;
    userRow->addWidget(new QLabel(u"User Name:"_s, tab));
    m_rightsUser = new QComboBox(tab);
    m_rightsUser->setObjectName(u"cboUser"_s);
    userRow->addWidget(m_rightsUser, 1);
    layout->addLayout(userRow);
    // The boxes always show the rights of the user they will be saved to.
    connect(m_rightsUser, &QComboBox::currentIndexChanged, this,
        &frmManagement::loadRightsOfSelectedUser);

    // Created here but placed by buildSectionTab() on the page of section 4, so it must exist
    // before the loop below runs.
    m_seePatient = new QComboBox(tab);
    m_seePatient->setObjectName(u"cboSeePatient"_s);
    m_sectionTabs = new QTabWidget(tab);
    m_sectionTabs->setObjectName(u"tabSections"_s);
    // The index serves as table position and as tab position. Tabs to be hidden are added too,
    // which keeps the two equal.
    for (int i = 0; i < rightsSections().size(); ++i) {
        const RightsSection &section = rightsSections()[i];
        m_sectionTabs->addTab(buildSectionTab(i), section.tab);
        m_sectionTabs->setTabVisible(i, !section.tab.startsWith(u"xx-"_s));
    }
    layout->addWidget(m_sectionTabs, 1);
    auto *save = commandButton(tab, u"cmdSaveRights"_s, u"Save"_s);
    connect(save, &QPushButton::clicked, this, &frmManagement::saveRights);
    layout->addWidget(save, 0, Qt::AlignRight);
    return tab;
}

// Takes the position in rightsSections(), not the section number: 3 builds the page of section 4.
// The main box sits on the page itself and the others inside the detail frame, so hiding the frame
// hides them together.
QWidget *frmManagement::buildSectionTab(int sectionIndex)
{
    const RightsSection &section = rightsSections()[sectionIndex];
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *detail = new QFrame(page);
    detail->setObjectName(u"fraDetail%1"_s.arg(section.section));
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->addWidget(new QLabel(u"Detailed Rights"_s, detail));
    for (int b = 0; b < section.boxes.size(); ++b) {
        const RightsBox &rightsBox = section.boxes[b];
        auto *box = new QCheckBox(rightsBox.caption, b == 0 ? page : detail);
        box->setObjectName(u"chk%1_%2"_s.arg(section.section).arg(flagColumn(rightsBox.flag)));
        // A hidden box is still entered in m_boxes, so its right is loaded and saved like the
        // others.
        box->setVisible(!rightsBox.hidden);
        m_boxes.insert(boxKey(section.section, rightsBox.flag), box);
        if (b == 0) {
            layout->addWidget(box);
            // A plain copy of the number for the lambda, which runs long after this function has
            // returned.
            const int number = section.section;
            connect(box, &QCheckBox::toggled, this,
                [this, number](bool checked) { mainBoxToggled(number, checked); });
        } else {
            detailLayout->addWidget(box);
        }
    }
    if (section.section == 4) {
        detailLayout->addWidget(new QLabel(u"See Patient of "_s, detail));
        detailLayout->addWidget(m_seePatient);
    }
    detailLayout->addStretch();
    // The main box starts unticked, and the frame follows it.
    detail->setVisible(false);
    m_detailFrames.insert(section.section, detail);
    layout->addWidget(detail, 1);
    return page;
}

// Ticking the main box just reveals the detail frame. Unticking hides it and takes the detailed
// rights away: in section 8 that clears RSav, RRPt and rA. The change reaches the database only
// with saveRights().
void frmManagement::mainBoxToggled(int section, bool checked)
{
    m_detailFrames.value(section)->setVisible(checked);
    if (checked)
        return;
    for (const RightsSection &rights : rightsSections()) {
        if (rights.section != section)
            continue;
        // mid(1) leaves out the main box, whose own toggle led here.
        for (const RightsBox &box : rights.boxes.mid(1)) {
            // The hidden "Equipment Section" box keeps its value.
            if (!(section == 12 && box.flag == Flag::RI))
                m_boxes.value(boxKey(section, box.flag))->setChecked(false);
        }
    }
}

void frmManagement::openScreen()
{
    runCommand([this] {
        Database &db = SharedConnection();
        ensureManagementPassword(db);
        // Gives the stored filter a value where the row has none, so that the read below finds 1.
        db.exec(u"UPDATE DefOptions SET Valu1 = '1' WHERE SNO = 4 AND Valu1 IS NULL"_s);
        const int filter = OptionValue(db, 4, u"Valu1"_s).valueOr(1).toInt();
        // A stored 3 becomes the third filter and checks options[2]; a number outside 1 to 3, such
        // as 0 or 7, falls back to ActiveOnly. The buttons in the array must stay in the order of
        // the UserFilter numbers.
        m_filter = (filter >= 1 && filter <= 3) ? UserFilter(filter) : UserFilter::ActiveOnly;
        QRadioButton *options[] = {m_optActive, m_optNonActive, m_optAll};
        options[int(m_filter) - 1]->setChecked(true);
        // Comes after m_filter is set, because clearAll() reloads the user list with that filter.
        clearAll();
        m_tabs->setCurrentIndex(0);
        m_sectionTabs->setCurrentIndex(0);
    });
    m_adminPassword->setFocus();
}

void frmManagement::adminLogin()
{
    runCommand([this] {
        // A wrong password leaves the tabs hidden. They were filled by openScreen() already, so a
        // correct one just has to show them.
        if (!checkManagementPassword(SharedConnection(), m_adminPassword->text())) {
            Messages::instance().critical(u"Login"_s, u"Password Invalid. Can not login"_s);
            m_adminPassword->setFocus();
            return;
        }
        currentUser().name = u"Administrator"_s;
        m_tabs->setVisible(true);
    });
}

void frmManagement::setFilter(UserFilter filter)
{
    // Set first, since the option written and the list reloaded below both read it. The option is
    // the one openScreen() reads, so the choice is kept for the next opening.
    m_filter = filter;
    runCommand([this] {
        WriteOption(SharedConnection(), 4, u"Valu1"_s, QString::number(int(m_filter)));
        refreshUsers();
    });
}

void frmManagement::refreshUsers()
{
    const QList<UserListRow> users = listUsers(SharedConnection(), m_filter);
    // clear() removes the header texts along with the cells, which is why the headers are set
    // again on each refresh.
    m_users->clear();
    m_users->setColumnCount(5);
    m_users->setHorizontalHeaderLabels(
        {u"UID"_s, u"Name"_s, u"Address"_s, u"Contact"_s, u"isActive"_s});
    m_users->setRowCount(int(users.size()));
    for (int row = 0; row < users.size(); ++row) {
        const UserListRow &user = users[row];
        // loadUserFromGrid() reads these cells back by column number and compares the last one
        // with "Yes", so order and wording must match there.
        const QStringList cells {QString::number(user.id), user.name, user.address, user.contact,
            user.active ? u"Yes"_s : u"No"_s};
        for (int c = 0; c < cells.size(); ++c)
            m_users->setItem(row, c, new QTableWidgetItem(cells[c]));
        m_users->item(row, 4)->setTextAlignment(Qt::AlignCenter);
    }
    // Widths are in twips, 1440 to the inch: 600 is 40 pixels at 96 dots per inch.
    const int widths[] = {600, 2000, 2400, 1500, 800};
    for (int c = 0; c < 5; ++c)
        m_users->setColumnWidth(c, twipsToPixels(widths[c]));
}

void frmManagement::loadUserFromGrid(int row)
{
    // Setting the id makes the next Save update this user instead of adding one. The other values
    // come from the grid, so they are as fresh as the last refreshUsers().
    m_editedUser = m_users->item(row, 0)->text().toLongLong();
    m_sno->setText(m_users->item(row, 0)->text());
    m_name->setText(m_users->item(row, 1)->text());
    m_address->setText(m_users->item(row, 2)->text());
    m_phone->setText(m_users->item(row, 3)->text());
    // A stored password is a hash: it is never shown; a new one replaces it when typed.
    m_password->clear();
    m_active->setChecked(m_users->item(row, 4)->text() == u"Yes"_s);
}

void frmManagement::saveUser()
{
    // A name of nothing but spaces counts as empty. This check needs no database and so stays
    // outside runCommand.
    if (m_name->text().trimmed().isEmpty()) {
        Messages::instance().critical(u"Name"_s, u"Enter User Name please."_s);
        m_name->setFocus();
        return;
    }
    runCommand([this] {
        Database &db = SharedConnection();
        // An empty password is refused just where userNeedsPassword() asks for one; for other
        // users it passes through to the save.
        if (m_password->text().isEmpty() && userNeedsPassword(db, m_editedUser)) {
            Messages::instance().critical(u"Password"_s, EmptyPasswordText);
            m_password->setFocus();
            return;
        }
        // Only a user loaded for editing is updated; a new one takes its number at save,
        // whatever "SNO:" showed meanwhile.
        const qint64 saved = vireo::saveUser(db,
            {m_editedUser, m_name->text(), m_address->text(), m_phone->text(), m_password->text(),
                m_active->isChecked()});
        // From here the form is tied to the saved user, so a second Save updates that user instead
        // of adding another.
        m_editedUser = saved;
        m_sno->setText(QString::number(saved));
        m_password->clear();
        refreshUsers();
    });
}

void frmManagement::deleteUser()
{
    // Only the user loaded for editing: "SNO:" may show the number the next new user would
    // take, which another workstation may have taken meanwhile.
    const auto uid = m_editedUser;
    if (!uid) {
        Messages::instance().critical(u"Delete"_s, NoUserToDeleteText);
        m_users->setFocus();
        return;
    }
    runCommand([this, uid] {
        Database &db = SharedConnection();
        // Asked before the confirmation, so nobody has to confirm a deletion that would then be
        // refused.
        if (const auto refusal = userDeleteRefusal(db, *uid)) {
            Messages::instance().critical(u"Delete"_s, *refusal);
            return;
        }
        if (!Messages::instance().confirm(QString(), u"Are you sure to delete this user?"_s))
            return;
        // The vireo:: prefix is needed: inside the class, plain deleteUser means this member
        // function.
        vireo::deleteUser(db, *uid);
        // The boxes keep their text, but it no longer belongs to a user: another Delete is turned
        // away and a Save adds a new user.
        m_editedUser.reset();
        refreshUsers();
        // The rights tab must not keep offering the deleted user.
        refillRightsUsers();
    });
}

void frmManagement::saveAdministratorPassword()
{
    runCommand([this] {
        Database &db = SharedConnection();
        // Nothing is written until the old password has been accepted and the two new entries
        // agree. A failed check returns with the typed texts kept.
        if (!checkManagementPassword(db, m_oldPassword->text())) {
            Messages::instance().critical(
                u"Password"_s, u"Administrator Password in incorrect. Re-try please."_s);
            m_oldPassword->setFocus();
            return;
        }
        if (m_newPassword->text() != m_confirmPassword->text()) {
            Messages::instance().critical(
                u"Password"_s, u"Confirm password does not match. Retry it please"_s);
            m_newPassword->setFocus();
            return;
        }
        setManagementPassword(db, m_newPassword->text());
        Messages::instance().information(u"Login"_s, u"Login Changed"_s);
    });
}

void frmManagement::fillSeePatientList()
{
    m_seePatient->clear();
    // Rights store this choice as text, and loading looks it up by the whole text, so the spacing
    // is part of the value.
    m_seePatient->addItem(u"0      All"_s, 0);
    Database &db = SharedConnection();
    // In a database without this table the list offers just the entry above.
    if (db.tableExists(u"Consultants"_s))
        AppendList(db, u"SELECT DID, DName FROM Consultants WHERE Act = 1 ORDER BY DID"_s, {},
            m_seePatient, true, false);
    m_seePatient->setCurrentIndex(0);
}

// Puts the form back to "new user" and reloads the lists. It serves the Clear button and
// openScreen(), and in the second case it runs inside that function's own runCommand.
void frmManagement::clearAll()
{
    runCommand([this] {
        // Finds the line edits of the whole screen, including the password line and the
        // administrator tab. This must come before the number is written to m_sno, or it would be
        // wiped again.
        const QList<QLineEdit *> fields = findChildren<QLineEdit *>();
        for (QLineEdit *edit : fields)
            edit->clear();
        m_editedUser.reset();
        Database &db = SharedConnection();
        // A preview of the next free number; the number that counts is the one the save returns.
        m_sno->setText(QString::number(NextNumber(db, u"Users"_s, u"UID"_s)));
        // Goes before refillRightsUsers(), which loads a user's rights and looks for the stored
        // text in this list. In the other order the choice would be reset to the first entry.
        fillSeePatientList();
        refillRightsUsers();
        m_active->setChecked(true);
        refreshUsers();
    });
}

void frmManagement::refillRightsUsers()
{
    // The rights shown are reloaded from the database for whichever user is chosen now.
    m_rightsOf.reset();
    m_loadedRights = {};
    {
        // Filling changes the current index, and each change would load rights. The blocker ends
        // with its braces, and the single load follows below.
        const QSignalBlocker quiet(m_rightsUser);
        FillList(SharedConnection(), u"SELECT UID, Name FROM Users WHERE Act = 1 ORDER BY UID"_s,
            {}, m_rightsUser, true, false);
    }
    loadRightsOfSelectedUser();
}

std::optional<qint64> frmManagement::selectedRightsUser() const
{
    const QVariant key = m_rightsUser->currentData(ItemKeyRole);
    // With an empty list or nothing chosen the combo box returns an invalid value, which becomes
    // "no user" here rather than user 0.
    if (!key.isValid())
        return std::nullopt;
    return key.toLongLong();
}

void frmManagement::loadRightsOfSelectedUser()
{
    // Cleared before loading, so that when no user is chosen or loading stops early, saveRights()
    // refuses instead of writing boxes that belong to someone else.
    m_rightsOf.reset();
    const auto uid = selectedRightsUser();
    if (!uid)
        return;
    runCommand([this, uid] {
        const UserRightsForEditing loaded = USRLoad(SharedConnection(), *uid);
        m_loadedRights = loaded.rights;
        m_rightsOf = uid;
        for (const RightsSection &section : rightsSections()) {
            // Detailed boxes first: the main box's clearing would otherwise clear them.
            for (const RightsBox &box : section.boxes.mid(1))
                m_boxes.value(boxKey(section.section, box.flag))
                    ->setChecked(loaded.rights.has(section.section, box.flag));
            QCheckBox *main = m_boxes.value(boxKey(section.section, Flag::Rvw));
            // Blocked so that mainBoxToggled() does not run. If Rvw is off but RSav is stored as
            // on, the RSav box stays ticked inside its hidden frame and a later save keeps it.
            const QSignalBlocker quiet(main);
            main->setChecked(loaded.rights.has(section.section, Flag::Rvw));
            // With the signal blocked, the frame has to be shown or hidden here.
            m_detailFrames.value(section.section)->setVisible(main->isChecked());
        }
        // A stored text the list has no item for (a new user's "-1     None", a consultant
        // no longer active) shows no item and is saved back as it is.
        m_loadedSeePatient = loaded.seePatient;
        // findText() gives -1 for an unknown text, and index -1 leaves the combo box without a
        // choice.
        m_seePatient->setCurrentIndex(m_seePatient->findText(loaded.seePatient));
    });
}

void frmManagement::saveRights()
{
    // Saved only onto the user whose rights the boxes show.
    const auto uid = m_rightsOf;
    // Comparing with the current choice also catches a combo box that has moved on to another user
    // than the one loaded.
    if (!uid || uid != selectedRightsUser()) {
        Messages::instance().critical(u"Rights"_s, NoRightsUserText);
        m_rightsUser->setFocus();
        return;
    }
    runCommand([this, uid] {
        // Only the flags that have a box are written; the others keep their stored value.
        SectionRights rights = m_loadedRights;
        // Marks the flags that have a box. Section 8 has none for REDT, so that flag stays
        // unmarked while rights still carries its loaded value.
        SectionRights written;
        for (const RightsSection &section : rightsSections()) {
            for (const RightsBox &box : section.boxes) {
                rights.set(section.section, box.flag,
                    m_boxes.value(boxKey(section.section, box.flag))->isChecked());
                written.set(section.section, box.flag, true);
            }
        }
        // With no entry chosen, the text that was loaded is written back instead of an empty one.
        const QString seePatient =
            m_seePatient->currentIndex() >= 0 ? m_seePatient->currentText() : m_loadedSeePatient;
        saveUserRights(SharedConnection(), *uid, rights, seePatient, &written);
        // The saved set becomes the starting point for the next save of the same user.
        m_loadedRights = rights;
        Messages::instance().information(u"Rights"_s, u"User Right saved."_s);
    });
}

} // namespace vireo
