#pragma once

#include "GeneralCharges.h"
#include "SpecialDiagnostics.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;

namespace vireo {

// The saved visit the charge tabs bill.
struct ChargesVisit
{
    QString mrNumber;
    QString tag; // the visit's special-diagnostics document tag
    qint64 session = 0;
    bool locked = false;
};

// "&Special Diagnosting": X-rays and special diagnostics of the visit shown.
class SpecialDiagnosticsTab : public QWidget
{
    Q_OBJECT

public:
    explicit SpecialDiagnosticsTab(QWidget *parent = nullptr);

    // No visit: nothing to add, save or print.
    void clearVisit();
    // The visit's lines from the ledger; a visit that cannot be read leaves none.
    void loadVisit(const ChargesVisit &visit);

signals:
    void ledgerChanged();

private:
    SpecialDiagnostics logic() const;
    void fillHeads();
    void addJob();
    void deleteJob();
    void save();
    void print(bool group);
    void refresh();
    void applyRights();
    void discountEdited(QTableWidgetItem *item);

    QLineEdit *m_search;
    QTableWidget *m_heads;
    QTableWidget *m_grid;
    QLabel *m_total;
    QPushButton *m_add;
    QPushButton *m_delete;
    QPushButton *m_save;
    QToolButton *m_print;
    QPushButton *m_details;

    std::optional<ChargesVisit> m_visit;
    HeldPostings m_held;
    bool m_refreshing = false;
};

// " OPD General Exp.": general charges of the visit shown.
class GeneralChargesTab : public QWidget
{
    Q_OBJECT

public:
    explicit GeneralChargesTab(QWidget *parent = nullptr);

    void clearVisit();
    void loadVisit(const ChargesVisit &visit);
    bool isSaved() const { return m_saved; }

signals:
    void ledgerChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    GeneralCharges logic() const;
    void lookUp();
    void takeHead(const GeneralChargeHead &head);
    void pickFromList();
    void updateNet();
    void add();
    void clearEntry();
    void edit();
    void deleteLine();
    void save();
    void printReceipt();
    void refresh();
    void applyRights();
    ChargeEntry entry() const;

    QLineEdit *m_code;
    QLineEdit *m_details;
    QLineEdit *m_rate;
    QLineEdit *m_discount;
    QLineEdit *m_qty;
    QLineEdit *m_net;
    QPushButton *m_add;
    QPushButton *m_clear;
    QTableWidget *m_pickList;
    QTableWidget *m_grid;
    QLabel *m_total;
    QPushButton *m_delete;
    QPushButton *m_edit;
    QPushButton *m_save;
    QRadioButton *m_selectedOnly;
    QRadioButton *m_allCharges;
    QPushButton *m_printReceipt;

    std::optional<ChargesVisit> m_visit;
    HeldPostings m_held;
    QString m_tag; // the line taken by edit
    bool m_editing = false;
    bool m_saved = true;
};

inline const QString DiagnosticsSavedText = QStringLiteral("Saved successfully");

} // namespace vireo
