#pragma once

#include "DoctorsPage.h"

#include <QWidget>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace vireo {

class frmPSearch;
class frmTestRep;

// "Doctor's Page": the doctor's list of the day's visits and the notes of the visit chosen.
class frmConsultant : public QWidget
{
    Q_OBJECT

public:
    explicit frmConsultant(QWidget *parent = nullptr);
    ~frmConsultant() override;

    // Lists the day's visits (or, with an MR number, that visit alone on its date).
    void listVisits(const QString &mrNumber = {}, const QDate &date = {});
    // "Search": patient search in its doctor mode.
    frmPSearch *openSearch();
    // The special diagnostics screen on the tab of the examination (0 to 4), read-only.
    class frmLabExtra *openSpecialDiagnostics(int tab);
    // "Laboratory Tests": the visit's lab results, read only.
    frmTestRep *openLabResults();
    QString selectedMrNumber() const { return m_mrNumber; }
    qint64 selectedPatient() const { return m_patientId; }

signals:
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QWidget *buildPrescriptionTab();
    void clearAll();
    void selectVisit(int row);
    void showEarlierVisit(int row);
    void applyEditing();
    bool visitSelected() const;
    // Typed notes of the selected visit that differ from those stored.
    bool notesPending() const;
    // True when nothing is pending or the user agrees to drop what is.
    bool mayDiscardNotes();
    void lockList();
    void appendLine(QPlainTextEdit *notes, const QString &line);
    void findMedicines();
    void pickMedicine(int row);
    void hideMedicines();
    void save();
    void printSlip();
    void printHistory();
    DoctorsPage page() const;

    QLineEdit *m_doctorName;
    QDateEdit *m_date;
    QTableWidget *m_patients;
    QLabel *m_total;
    QLabel *m_caption;
    QTabWidget *m_tabs;
    QPlainTextEdit *m_history;
    QPlainTextEdit *m_tests;
    QLineEdit *m_medicineSearch;
    QTableWidget *m_medicineList;
    QLineEdit *m_manualMedicine;
    QPlainTextEdit *m_medicine;
    QLineEdit *m_adviceEntry;
    QPlainTextEdit *m_advice;
    QPushButton *m_labTests;
    QList<QPushButton *> m_otherRecords;
    QWidget *m_previousTab;
    QTableWidget *m_visits;
    QPlainTextEdit *m_previousHistory;
    QPlainTextEdit *m_previousTests;
    QPlainTextEdit *m_previousMedicine;
    QPlainTextEdit *m_previousAdvice;
    QToolButton *m_save;
    QToolButton *m_print;
    QPushButton *m_printPrevious;

    QList<DayVisit> m_listed;
    QList<EarlierVisit> m_earlier;
    QList<PickedMedicine> m_picked;
    VisitNotes m_loadedNotes; // the selected visit's notes as stored when loaded or saved
    QDate m_listedDate; // the day the list shows
    QString m_mrNumber = QStringLiteral("0");
    qint64 m_patientId = 0;
    qint64 m_doctor = 0; // from the user's "SeePat"; 0 lists every doctor
};

} // namespace vireo
