#pragma once

#include "Rights.h"
#include "UserAccounts.h"

#include <QHash>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace vireo {

// The Management Section ("Administrator"): users, the Management Section password and
// users' rights, behind the Management Section's own password.
inline const QString NoRightsUserText =
    QStringLiteral("Choose the user whose rights are to be saved in \"User Name:\" please.");

// "Delete" with no user loaded from the list (title "Delete").
inline const QString NoUserToDeleteText =
    QStringLiteral("Choose the user to be deleted from the list please.");

class frmManagement : public QWidget
{
    Q_OBJECT

public:
    explicit frmManagement(QWidget *parent = nullptr);

    // Clears the fields, numbers the next user and refreshes the lists.
    void clearAll();

signals:
    void closeRequested();

private:
    QWidget *buildPasswordFrame();
    QWidget *buildUsersTab();
    QWidget *buildAdministratorTab();
    QWidget *buildRightsTab();
    QWidget *buildSectionTab(int sectionIndex);

    void openScreen();
    void adminLogin();
    void refreshUsers();
    void setFilter(UserFilter filter);
    void loadUserFromGrid(int row);
    void saveUser();
    void deleteUser();
    void saveAdministratorPassword();
    void fillSeePatientList();
    void refillRightsUsers();
    void loadRightsOfSelectedUser();
    void saveRights();
    void mainBoxToggled(int section, bool checked);
    std::optional<qint64> selectedRightsUser() const;

    QWidget *m_passwordFrame;
    QLineEdit *m_adminPassword;
    QTabWidget *m_tabs;

    QRadioButton *m_optActive;
    QRadioButton *m_optNonActive;
    QRadioButton *m_optAll;
    QTableWidget *m_users;
    QLineEdit *m_sno;
    QLineEdit *m_name;
    QLineEdit *m_address;
    QLineEdit *m_phone;
    QLineEdit *m_password;
    QCheckBox *m_showCharacters;
    QCheckBox *m_active;

    QLineEdit *m_oldPassword;
    QLineEdit *m_newPassword;
    QLineEdit *m_confirmPassword;

    QComboBox *m_rightsUser;
    QComboBox *m_seePatient;
    QTabWidget *m_sectionTabs;
    QHash<int, QFrame *> m_detailFrames;
    QHash<QString, QCheckBox *> m_boxes; // "section/flag"
    SectionRights m_loadedRights;
    QString m_loadedSeePatient; // as stored: kept when the list has no item for it
    std::optional<qint64> m_rightsOf; // the user whose rights the boxes show
    std::optional<qint64> m_editedUser; // the user loaded from the grid (or just saved)
    UserFilter m_filter = UserFilter::ActiveOnly;
};

} // namespace vireo
