#pragma once

#include "StockCard.h"

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace vireo {

// "Stock Card": the pharmacy's item master, its item list, minimum quantities, the expiry
// report and alert days, and the stock reports.
class frmStockCard : public QWidget
{
    Q_OBJECT

public:
    explicit frmStockCard(QWidget *parent = nullptr);
    ~frmStockCard() override;

    void clearCard();
    // Loads the item of the code typed (Enter in "Item Code:"); an unknown code starts a new
    // item with it.
    void loadCode();

signals:
    void closeRequested();
    // The alert days changed: the batches about to expire, for the main window's blink.
    void expiryCountChanged(qint64 count);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Writes a row of the item list or of the minimum quantities that was typed into and not
    // yet left.
    void saveTypedRows();
    QWidget *buildCardPage();
    QWidget *buildListPage();
    QWidget *buildMinimumPage();
    QWidget *buildExpiryPage();
    QWidget *buildReportPage();
    void fillCompanyList(QComboBox *list, const QString &search, bool blankFirst);
    void showCompanySerial();
    void applyRights();
    void proposeTradePrice();
    void proposeCost();
    void proposeExtraDiscount();
    void save();
    void deleteItem();
    void refreshQuantity();
    void refreshList();
    void listRowLeft(int row);
    void showListRow(int row, const report::ReportData &items, int itemRow);
    void loadListRow(int row);
    void refreshMinimum();
    void minimumRowLeft(int row);
    void storeAlertDays();
    void printReport(
        const QString &name, const pharmacy::StockReport &report, const QString &titleLabel);
    std::optional<Decimal> fieldValue(QLineEdit *field, const QString &caption);

    pharmacy::StockCard logic();

    QMetaObject::Connection m_focusWatch;
    QTabWidget *m_tabs;
    // Item card
    QLineEdit *m_sno;
    QComboBox *m_company;
    QLineEdit *m_companySearch;
    QLabel *m_companySerial;
    QLabel *m_lastCode;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QLineEdit *m_packing;
    QLineEdit *m_retail;
    QLineEdit *m_companyDiscount;
    QLineEdit *m_tradePrice;
    QLineEdit *m_extraDiscount;
    QLineEdit *m_cost;
    QLineEdit *m_salesTax;
    QLineEdit *m_packPrice;
    QLineEdit *m_pack;
    QPushButton *m_save;
    QPushButton *m_clear;
    QPushButton *m_delete;
    QPushButton *m_refresh;
    QCheckBox *m_numericSwitch;
    QString m_loadedCode; // the item the card was loaded from; empty for a new one
    // Item list
    QLineEdit *m_listSearch;
    QLineEdit *m_listCompanySearch;
    QComboBox *m_listCompany;
    QTableWidget *m_list;
    QLabel *m_listCount;
    int m_editedRow = -1;
    bool m_filling = false;
    // Minimum quantities
    QLineEdit *m_minimumSearch;
    QComboBox *m_minimumCompany;
    QTableWidget *m_minimum;
    int m_minimumEditedRow = -1;
    // Expiry page
    QComboBox *m_expiryCompany;
    QDateEdit *m_expiryMonth;
    QSpinBox *m_alertDays;
    int m_storedAlertDays = 0;
    // Stock report page
    QLineEdit *m_reportSearch;
    QCheckBox *m_reportByCompany;
    QComboBox *m_reportCompany;
    QCheckBox *m_reportByQuantity;
    QComboBox *m_reportTest;
    QLineEdit *m_reportNumber;
    QRadioButton *m_basisCost;
    QRadioButton *m_basisTradePrice;
    QRadioButton *m_basisRetail;
};

} // namespace vireo
