#pragma once

#include "LabOrders.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;

namespace vireo {

// The visit the lab tab orders for.
struct LabVisit
{
    QString mrNumber;
    qint64 patientId = 0;
    QString patientName;
    qint64 consultant = 0;
    QString labTag;
    qint64 session = 0;
    bool editable = false; // a saved visit that is not locked
};

// The "Lab Test" tab of the registration screen: the tests of a lab invoice, added from the
// catalogue, saved to the ledger and the laboratory, and printed on the tests slip.
class LabTestTab : public QWidget
{
    Q_OBJECT

public:
    explicit LabTestTab(QWidget *parent = nullptr);

    // A cleared screen: no visit, a preview invoice number, no lines.
    void clearVisit();
    // A visit loaded: its newest invoice (or a new one) with its lines.
    void loadVisit(const LabVisit &visit);
    // The visit saved on the screen; the tab may now order for it.
    void visitSaved(const LabVisit &visit);
    // Reloads the lines of one of the visit's invoices.
    void loadInvoice(qint64 invoice);
    void focusEntry();

    qint64 invoiceNumber() const;
    bool isSaved() const { return m_saved; }

signals:
    void ledgerChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    LabOrders orders() const;
    void build();
    void lookUp();
    void takeTest(const FoundTest &test);
    void pickFromList();
    void hidePickList();
    void updateNet();
    void addTest();
    void clearEntry();
    void newInvoice();
    void deleteTest();
    void save();
    void print(bool selectedOnly);
    void refresh();
    void discountEdited(QTableWidgetItem *item);
    void fillInvoiceList();
    void applyRights();
    void showInvoice(qint64 invoice);

    QLineEdit *m_code;
    QLineEdit *m_name;
    QLineEdit *m_price;
    QLineEdit *m_discount;
    QLineEdit *m_net;
    QComboBox *m_specimen;
    QLineEdit *m_invoice;
    QListWidget *m_invoices;
    QTableWidget *m_grid;
    QTableWidget *m_pickList;
    QLabel *m_total;
    QPushButton *m_add;
    QPushButton *m_clearEntry;
    QPushButton *m_newInvoice;
    QPushButton *m_delete;
    QPushButton *m_save;
    QToolButton *m_print;

    LabVisit m_visit;
    bool m_saved = false;
    HeldLines m_held; // the lines of the stored invoice this tab shows
    bool m_refreshing = false;
};

inline const QString SaveBeforePrintText =
    QStringLiteral("Save the test record and then try to print.");

} // namespace vireo
