#pragma once

#include "ResultEntry.h"

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace vireo {

// How the "NEW TEST" label follows the alerts of tests added to saved invoices: checked
// every 10 seconds while there are none, every second (blinking) while there are some.
class AlertWatch
{
public:
    static constexpr int QuietInterval = 10000;
    static constexpr int BlinkInterval = 1000;

    struct State
    {
        bool visible = false;
        QString text;
        bool red = false; // red and dark blue take turns
        int nextInterval = QuietInterval;
    };

    State tick(qint64 alerts);

private:
    bool m_red = false;
};

// "Result Entry": the laboratory finds a lab invoice, types the result of each parameter of
// its tests, writes remarks, chooses the rows printed and watches for tests added later.
class frmTestLabMain : public QWidget
{
    Q_OBJECT

public:
    explicit frmTestLabMain(QWidget *parent = nullptr);

    void loadInvoice(qint64 invoice);
    qint64 invoiceNumber() const;

signals:
    void closeRequested();
    // "Report": the test report screen prints this invoice.
    void reportRequested(qint64 invoice);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ResultEntry entry() const;
    void build();
    void applyRights();
    void refreshHighest();
    void step(int direction);
    void fillTests();
    void fillResults(int selectRow);
    void selectResult(int row);
    void saveResult();
    void saveRemarks();
    void togglePrintFlag(int row);
    void checkAlerts();
    void showAlerts();
    void showSearch();
    void fillSearch();
    void showVisits();

    QLineEdit *m_invoice;
    QPushButton *m_previous;
    QPushButton *m_next;
    QLabel *m_mrNumber;
    QLabel *m_contact;
    QLabel *m_savingDate;
    QLabel *m_patient;
    QLabel *m_doctor;
    QLabel *m_reportDate;
    QLabel *m_testsRequired;
    QTableWidget *m_tests;
    QTableWidget *m_results;
    QTableWidget *m_detail;
    QPlainTextEdit *m_result;
    QPlainTextEdit *m_remarks;
    QPushButton *m_saveResult;
    QPushButton *m_saveRemarks;
    QPushButton *m_refresh;
    QPushButton *m_edit;
    QPushButton *m_report;
    QPushButton *m_search;
    QLabel *m_newTest;
    QListWidget *m_alerts;
    QFrame *m_searchFrame;
    QLineEdit *m_searchText;
    QTableWidget *m_searchList;
    QListWidget *m_visits;
    QTimer *m_alertTimer;

    AlertWatch m_watch;
    qint64 m_highest = 0;
    qint64 m_patientId = 0;
    QList<ResultRow> m_rows; // the results grid's rows
    int m_editing = -1; // the results row being edited
};

} // namespace vireo
