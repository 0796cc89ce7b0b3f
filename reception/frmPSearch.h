#pragma once

#include "PatientSearch.h"

#include <QDialog>

class QLineEdit;
class QTableWidget;

namespace vireo {

// "Patient Search": finds a visit by part of a name, contact number, address, MR number or
// identity number and hands it to the screen that opened the search.
class frmPSearch : public QDialog
{
    Q_OBJECT

public:
    // `doctor` is the doctor number of the doctor's page in doctor mode (0: every doctor).
    explicit frmPSearch(SearchMode mode, qint64 doctor = 0, QWidget *parent = nullptr);

    SearchMode mode() const { return m_mode; }
    // Lists the visits the boxes and the mode select.
    void refresh();
    // Chooses the list's current row, as the mode says.
    void chooseCurrent();

signals:
    // New visit: the patient of the chosen visit registers another visit.
    void newVisitChosen(qint64 patientId);
    // Edit: the chosen visit of today is loaded into the registration screen.
    void editChosen(qint64 serial);
    // Doctor: the chosen visit is listed on the doctor's page.
    void doctorChosen(const QString &mrNumber, const QDate &date);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();

    SearchMode m_mode;
    qint64 m_doctor;
    QLineEdit *m_name;
    QLineEdit *m_contact;
    QLineEdit *m_address;
    QLineEdit *m_mrNumber;
    QLineEdit *m_cnic;
    QTableWidget *m_list;
    QList<FoundVisit> m_found;
};

} // namespace vireo
