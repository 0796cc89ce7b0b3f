#pragma once

#include "MasterData.h"

#include <QDialog>

class QLineEdit;
class QTableWidget;

namespace vireo {

// "Departments": the clinic's departments, numbered from the smallest free number.
class frmDepartment : public QDialog
{
    Q_OBJECT

public:
    explicit frmDepartment(QWidget *parent = nullptr);

    void clearFields();

private:
    void refreshGrid();
    void save();
    void editSelected();
    void deleteSelected();
    void print();
    qint64 selectedId() const;

    QLineEdit *m_id;
    QLineEdit *m_name;
    QTableWidget *m_grid;
    SaveAs m_mode = SaveAs::New;
};

} // namespace vireo
