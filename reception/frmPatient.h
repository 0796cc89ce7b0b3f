#pragma once

#include "Registration.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vireo {

// "Registration Form": reception registers a patient's visit with a department, a
// consultant and a token, and browses, changes and deletes visits.
class frmPatient : public QWidget
{
    Q_OBJECT

public:
    explicit frmPatient(QWidget *parent = nullptr);

    // Empties the screen for a new visit.
    void ClearAll();
    // Shows the visit with this serial, or the nearest one in `direction` (0 down, else up).
    void LoadRecord(qint64 serial, int direction);

signals:
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void fillConsultants();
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

    std::optional<Visit> m_loaded; // the saved visit shown
    std::optional<qint64> m_loadedPatient;
    bool m_locked = false;
    qint64 m_browse = 1;
    qint64 m_lastSerial = 0;
};

} // namespace vireo
