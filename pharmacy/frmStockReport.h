#pragma once

#include "StockPositions.h"

#include <QWidget>

#include <memory>

class QComboBox;

namespace Ui {
class frmStockReport;
}

namespace vireo {

// "Stock report": present stock, the four movement lists and the two quantity ledgers. The
// rows come from StockPositions; the screen reads its choices and shows the reports.
class frmStockReport : public QWidget
{
    Q_OBJECT

public:
    explicit frmStockReport(QWidget *parent = nullptr);
    ~frmStockReport() override;

signals:
    void closeRequested();

private:
    void fillLists();
    void showReport(const pharmacy::PositionReport &report);
    void printMovements(pharmacy::Movement kind);
    static qint64 chosenKey(const QComboBox *list);

    std::unique_ptr<Ui::frmStockReport> ui;
};

} // namespace vireo
