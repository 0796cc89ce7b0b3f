#pragma once

#include <QWidget>

class QCheckBox;
class QGridLayout;
class QLabel;
class QSpinBox;

namespace vireo {

struct PrintOptions;

// "Options": for each kind of receipt and invoice, whether it prints directly and in how
// many copies, and the two switches of the laboratory reports.
class frmOptions : public QWidget
{
    Q_OBJECT

public:
    explicit frmOptions(QWidget *parent = nullptr);

signals:
    void closeRequested();

private:
    struct Group
    {
        QCheckBox *direct;
        QSpinBox *copies;
        QLabel *label;
    };

    Group addGroup(
        QGridLayout *grid, int row, const QString &name, const QString &box, const QString &label);
    void load();
    void save();
    PrintOptions read() const;

    Group m_opd;
    Group m_laboratory;
    Group m_special;
    Group m_general;
    Group m_sale;
    Group m_return;
    QCheckBox *m_labHeading;
    QCheckBox *m_combined;
};

} // namespace vireo
