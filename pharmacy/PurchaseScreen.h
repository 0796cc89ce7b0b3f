#pragma once

#include "PurchaseCard.h"

#include <QWidget>

#include <memory>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace vireo {

// The screen both purchase cards and purchase return cards are typed on: the supplier, the
// entry row, the lines (newest first), the item search panel and the commands. frmPurch and
// frmPurchRet give it their captions.
class PurchaseScreen : public QWidget
{
    Q_OBJECT

public:
    ~PurchaseScreen() override;

    pharmacy::CardKind kind() const { return m_kind; }
    void clearCard();
    // Commands, as their buttons and keys run them.
    void searchSupplier();
    void lookupItem();
    void commitLine();
    void save(bool thenPrint = false);
    void loadCard();
    // A saved card handed over by the purchase views, loaded as "Edit Card" and Enter load it.
    void loadCardNumber(qint64 card);
    void restoreUnsaved();
    void takeLineBack(int gridRow);
    void removeGridLine(int gridRow);
    void removeLineOfCode();

signals:
    void closeRequested();
    // "A": the supplier ledger screen.
    void supplierAccountsRequested();

protected:
    PurchaseScreen(pharmacy::CardKind kind, QWidget *parent);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildHeader();
    void buildEntryRow();
    void buildGrid();
    void buildSearchPanel();
    void buildCommands();
    void applyRights();
    void showSupplier(const pharmacy::CardSupplier &supplier);
    void fillEntryFromItem(const pharmacy::CardItem &item);
    void proposeBatch();
    void fillGrid();
    void clearEntryRow();
    void showAccountChoice(bool onCash);
    void showStatus(bool saved);
    void fillSearchGrid();
    void pickSearchRow();
    void listSameGroup();
    void print();
    pharmacy::TypedLine typedLine() const;
    // The line's index on the card for a grid row (newest first), or -1.
    int lineOfRow(int gridRow) const;

    pharmacy::CardKind m_kind;
    std::unique_ptr<pharmacy::PurchaseCard> m_card;
    std::optional<int> m_changing;
    bool m_saved = true;
    // Header
    QLineEdit *m_supplier;
    QLabel *m_supplierName;
    QLabel *m_address;
    QTableWidget *m_suppliers;
    QLineEdit *m_reference;
    QLineEdit *m_cardNumber;
    QLabel *m_status;
    QLabel *m_date;
    QLabel *m_balanceCaption;
    QLineEdit *m_balance;
    QRadioButton *m_onCash;
    QRadioButton *m_onCredit;
    // Entry row
    QLineEdit *m_sno;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QLineEdit *m_batch;
    QDateEdit *m_month;
    QLineEdit *m_expiry;
    QLineEdit *m_retail;
    QLineEdit *m_companyDiscount;
    QLineEdit *m_tradePrice;
    QLineEdit *m_qty;
    QLineEdit *m_bonus;
    QLineEdit *m_salesTax;
    QLineEdit *m_extraDiscount;
    QLineEdit *m_net;
    QLabel *m_itemRetail;
    QLabel *m_itemQty;
    QLabel *m_total;
    QTableWidget *m_grid;
    // Item search panel
    QWidget *m_searchPanel;
    QLineEdit *m_search;
    QTableWidget *m_items;
    QLabel *m_itemCount;
    // Commands
    QPushButton *m_save;
    QPushButton *m_print;
    QPushButton *m_edit;
    QPushButton *m_clear;
    QPushButton *m_restore;
    QPushButton *m_exit;
    QPushButton *m_ledger;
    QPushButton *m_accounts;
};

} // namespace vireo
