/*
 * Declares a dialog that joins an entry form to a grid of records, with m_mode carrying the choice
 * between adding and changing.
 */
#pragma once

#include "MasterData.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;

namespace vireo {

// "Consultants": the clinic's doctors with their department, titles and fee.
class frmConsultants : public QDialog
{
    Q_OBJECT

public:
    explicit frmConsultants(QWidget *parent = nullptr);

    void clearFields();

private:
    void refreshGrid();
    void save();
    void editSelected();
    void deleteSelected();
    void print();
    // Gives -1 when no grid row is current.
    qint64 selectedId() const;

    QLineEdit *m_id;
    QLineEdit *m_name;
    QComboBox *m_department;
    QLineEdit *m_tag;
    QLineEdit *m_degree;
    QLineEdit *m_pmdc;
    QLineEdit *m_fee;
    QCheckBox *m_active;
    QTableWidget *m_grid;
    // Set to Existing by a typed ID, an edit or a save, and back to New by clearFields().
    SaveAs m_mode = SaveAs::New;
};

} // namespace vireo
