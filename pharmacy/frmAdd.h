#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace vireo {

class PharmacyMasters;

// "Additin Section": the pharmacy's companies and suppliers, a tab each, with one column of
// commands acting on the tab that is showing.
class frmAdd : public QWidget
{
    Q_OBJECT

public:
    // Asks for a line of text: (title, prompt, default text) -> the answer, none when
    // cancelled. Tests put their own answer in place of the input box.
    using TextPrompt = std::function<std::optional<QString>(
        const QString &title, const QString &prompt, const QString &defaultText)>;

    explicit frmAdd(QWidget *parent = nullptr);
    ~frmAdd() override;

    void setTextPrompt(TextPrompt prompt) { m_prompt = std::move(prompt); }
    void clearFields();

signals:
    void closeRequested();

private:
    QWidget *buildCompanyTab();
    QWidget *buildSupplierTab();
    bool onCompanyTab() const;
    PharmacyMasters masters() const;
    void enableCommands();
    void refreshCompanies();
    void refreshSuppliers();
    void proposeCompanyCode();
    void proposeSupplierCode();
    void loadCompany(int row);
    void loadSupplier(int row);
    void tabChanged();
    void save();
    void saveCompany();
    void saveSupplier();
    void deleteRow();
    void deleteCompany();
    void deleteSupplier();
    void print();
    void copyCompanies();

    QTabWidget *m_tabs;
    QLineEdit *m_companyCode;
    QLineEdit *m_companyName;
    QLineEdit *m_shortName;
    QLineEdit *m_companyAddress;
    QLineEdit *m_companyContact;
    QLineEdit *m_search;
    QComboBox *m_order;
    QTableWidget *m_companies;
    QLineEdit *m_supplierCode;
    QLineEdit *m_supplierName;
    QLineEdit *m_supplierAddress;
    QLineEdit *m_supplierContact;
    QTableWidget *m_suppliers;
    QPushButton *m_save;
    QPushButton *m_delete;
    QPushButton *m_clear;
    QPushButton *m_print;
    // The rows shown in the fields when they were loaded from a list (saving asks before
    // replacing them); none while the code is only the number a new row would get.
    std::optional<qint64> m_loadedCompany;
    std::optional<qint64> m_loadedSupplier;
    TextPrompt m_prompt;
};

} // namespace vireo
