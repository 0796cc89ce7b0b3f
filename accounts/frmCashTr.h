#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vireo {

// "Cash Adjustment": the one opening capital and the adjustments of the cash in hand.
class frmCashTr : public QWidget
{
    Q_OBJECT

public:
    explicit frmCashTr(QWidget *parent = nullptr);

signals:
    void closeRequested();

private:
    void updateAdjustmentSave();
    void fillToday();
    void saveOpening();
    void saveAdjustment();
    void lockOpening();

    QLineEdit *m_opening;
    QPushButton *m_saveOpening;
    QLineEdit *m_add;
    QLineEdit *m_deduct;
    QPushButton *m_saveAdjustment;
    QTableWidget *m_today;
};

} // namespace vireo
