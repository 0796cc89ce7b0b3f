#pragma once

#include "ResultEntry.h"
#include "TestReports.h"

#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;

namespace vireo {

// "Test Report": the results of a lab invoice printed test by test in their layout kinds, or
// all of them on one combined report.
class frmTestRep : public QWidget
{
    Q_OBJECT

public:
    explicit frmTestRep(QWidget *parent = nullptr);
    // Opened from the doctor's page: the results of this visit's newest invoice, only read.
    // The commands that print or change anything are disabled, the lab and MR numbers are
    // locked, the search is off, and each such command refuses.
    frmTestRep(const QString &visitMrNumber, QWidget *parent);

    // Shows the invoice with this lab number (result entry's "Report" calls it).
    void loadInvoice(qint64 invoice);
    // Finds the newest invoice of an MR number and shows it (the doctor's page calls it).
    void lookUpMrNumber(const QString &mrNumber);
    // Prints the selected test's kind report, or the combined report when ticked.
    void printReport();
    bool isReadOnly() const { return m_readOnly; }

signals:
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();
    TestReports reports() const;
    void build();
    void applyRights();
    void refreshHighest();
    void step(int direction);
    void fillTests();
    void moveTest(int step);
    void combinedToggled(bool on);
    bool newOnly() const;
    void showSearch();
    void fillSearch();
    void pickSearchRow(int row);
    void closeSearch();

    QLineEdit *m_invoice;
    QPushButton *m_previous;
    QPushButton *m_next;
    QPushButton *m_search;
    QLineEdit *m_mrNumber;
    QLabel *m_contact;
    QLabel *m_savingDate;
    QLabel *m_patient;
    QLabel *m_doctor;
    QLabel *m_reportDate;
    QLabel *m_testsRequired;
    QRadioButton *m_showAll;
    QRadioButton *m_showNew;
    QLabel *m_reportsLine;
    QTableWidget *m_tests;
    QPushButton *m_testUp;
    QPushButton *m_testDown;
    QCheckBox *m_combined;
    QPushButton *m_report;
    QFrame *m_searchFrame;
    QLineEdit *m_searchText;
    QTableWidget *m_searchList;
    QTimer *m_highestTimer;

    qint64 m_highest = 0;
    bool m_readOnly = false;
    QString m_visitMrNumber; // read only: the one visit shown
    QList<PrintableTest> m_listed;
    QList<LabPatientRow> m_found; // the search list's rows
};

inline const QString NoRecordToPrintText = QStringLiteral("No record to print.");

} // namespace vireo
