#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class frmCashTr;
}

namespace vireo {

// "Cash Adjustment": the one opening capital and the adjustments of the cash in hand.
class frmCashTr : public QWidget
{
    Q_OBJECT

public:
    explicit frmCashTr(QWidget *parent = nullptr);
    ~frmCashTr() override;

signals:
    void closeRequested();

private:
    void updateAdjustmentSave();
    void fillToday();
    void saveOpening();
    void saveAdjustment();
    void lockOpening();

    std::unique_ptr<Ui::frmCashTr> ui;
};

} // namespace vireo
