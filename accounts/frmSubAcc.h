#pragma once

#include "ExpenseBook.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;

namespace vireo {

// "Manage Sub Accouts": the price lists of X-ray items, special diagnostics and general
// charges that reception bills.
class frmSubAcc : public QWidget
{
    Q_OBJECT

public:
    explicit frmSubAcc(QWidget *parent = nullptr);

signals:
    void closeRequested();

private:
    std::optional<ChargeKind> kind() const;
    void kindChanged();
    void refreshList();
    void clearFields();
    void editRow(int row);
    void save();
    void deleteHead();
    void report();

    QComboBox *m_kind;
    QLineEdit *m_id;
    QLineEdit *m_name;
    QLineEdit *m_charges;
    QCheckBox *m_default;
    QLineEdit *m_search;
    QTableWidget *m_list;
    bool m_editing = false;
    qint64 m_loadedId = -1; // the head on the screen, loaded or saved; -1 for none
};

} // namespace vireo
