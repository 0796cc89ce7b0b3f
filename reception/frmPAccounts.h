#pragma once

#include "PatientAccounts.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vireo {

// "Patient Accounts": every posting of one visit, found by part of its MR number or of the
// patient's identity number, with its totals and statement.
class frmPAccounts : public QWidget
{
    Q_OBJECT

public:
    explicit frmPAccounts(QWidget *parent = nullptr);

    QString shownMrNumber() const { return m_mrNumber; }

signals:
    void closeRequested();

private:
    void build();
    void lookUp(const QString &typed);
    void listPostings(const QString &mrNumber);
    void print();

    QLineEdit *m_typed;
    QLabel *m_name;
    QLabel *m_contact;
    QLabel *m_age;
    QLabel *m_address;
    QLabel *m_cnic;
    QTableWidget *m_postings;
    QLabel *m_totalAmount;
    QLabel *m_totalDiscount;
    QLabel *m_totalIn;
    QPushButton *m_print;
    QString m_mrNumber;
};

} // namespace vireo
