#pragma once

#include "PatientSearch.h"
#include "Registration.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;

namespace vireo {

class frmPSearch;

// "Registration Form": reception registers a patient's visit with a department, a
// consultant and a token, and browses, changes and deletes visits.
class frmPatient : public QWidget
{
    Q_OBJECT

public:
    explicit frmPatient(QWidget *parent = nullptr);
    ~frmPatient() override;

    // Empties the screen for a new visit.
    void ClearAll();
    // Shows the visit with this serial, or the nearest one in `direction` (0 down, else up).
    void LoadRecord(qint64 serial, int direction);
    // Shows the accounts of the visit with this serial (and of its lab invoice, when not 0).
    // The visit shown by LoadRecord has its bill loaded already; it is only shown again.
    void LoadAccount(qint64 serial, qint64 labInvoice);
    // Opens patient search: "Search" edits one of today's visits, "New Visit" registers
    // another visit of a returning patient.
    frmPSearch *openSearch(SearchMode mode);

signals:
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shows the visit with this serial, or the nearest out-patient visit in `direction`
    // (-1, +1); with 0 that visit only, and the user is told when it cannot be shown.
    void loadVisitAt(qint64 serial, int direction);
    void build();
    void fillConsultants();
    void checkVisitDate();
    void previewNumbers();
    void recomputeToken();
    void loadPatientByNumber();
    void save();
    void deleteVisit();
    void browse(int step);
    void applyRights();
    PatientDetails readPatient() const;
    VisitDetails readVisit() const;
    void showVisit(const Visit &visit);
    Registration registration() const;
    class Billing billing() const;

    // The bill tabs.
    QWidget *buildBillTabs();
    void chargeConsultantFee();
    void refreshBill();
    void discountEdited(QTableWidgetItem *item);
    void printReceipt();
    void printPrescription();
    void printStatement();
    void commitBill(qint64 serial, const QDate &date, const QString &mrNumber);
    struct LabVisit labVisit() const;
    // The special diagnostics and general charges of the visit loaded.
    void loadChargeTabs();

    QLineEdit *m_patientId;
    QLineEdit *m_mrNumber;
    QDateEdit *m_date;
    QLineEdit *m_time;
    QLineEdit *m_token;
    QToolButton *m_tokenSpin;
    QLineEdit *m_name;
    QComboBox *m_gender;
    QLineEdit *m_age;
    QLineEdit *m_weight;
    QLineEdit *m_contact;
    QComboBox *m_bloodGroup;
    QLineEdit *m_remarks;
    QLineEdit *m_address;
    QLineEdit *m_cnic;
    QLineEdit *m_attName;
    QLineEdit *m_attAge;
    QLineEdit *m_attContact;
    QLineEdit *m_attRelation;
    QComboBox *m_attGender;
    QComboBox *m_department;
    QComboBox *m_consultant;
    QLineEdit *m_refBy;
    QLineEdit *m_bp;
    QPushButton *m_save;
    QPushButton *m_delete;
    QPushButton *m_print;
    QToolButton *m_previous;
    QToolButton *m_next;

    QTabWidget *m_billTabs = nullptr;
    QTableWidget *m_opdGrid = nullptr;
    QLabel *m_opdTotal = nullptr;
    QRadioButton *m_normalSize = nullptr;
    QRadioButton *m_smallSize = nullptr;
    QPushButton *m_printReceipt = nullptr;
    class LabTestTab *m_labTab = nullptr;
    class SpecialDiagnosticsTab *m_specialTab = nullptr;
    class GeneralChargesTab *m_chargesTab = nullptr;
    QWidget *m_accountsTab = nullptr;
    QTableWidget *m_accountsGrid = nullptr;
    QLabel *m_netTotal = nullptr;
    QLabel *m_receivedTotal = nullptr;
    QPushButton *m_printAccounts = nullptr;
    bool m_refreshingBill = false;

    QString m_billMr; // the MR number the bill's scratch lines are kept under
    qint64 m_session = 0; // the open reception session
    QString m_tag; // the consultation postings' document tag
    QString m_labTag; // the lab postings' document tag
    QString m_splTag; // the special-diagnostics postings' document tag

    std::optional<Visit> m_loaded; // the saved visit shown
    std::optional<qint64> m_loadedPatient;
    bool m_locked = false;
    qint64 m_browse = 1;
    qint64 m_lastSerial = 0;
};

} // namespace vireo
