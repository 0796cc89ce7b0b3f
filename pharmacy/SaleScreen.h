#pragma once

#include "SaleDocument.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QTimer;

namespace Ui {
class SaleScreen;
}

namespace vireo {

// The counter screen sale invoices and sale returns are typed on: the patient, the entry row,
// the lines (newest first), the item search panel, the two status bars, the totals and the
// commands. frmInv and frmInvR give it their captions; the logic is the document's.
class SaleScreen : public QWidget
{
    Q_OBJECT

public:
    ~SaleScreen() override;

    pharmacy::SaleKind kind() const { return m_kind; }
    pharmacy::SaleDocument &document() { return *m_document; }

    // Commands, as their buttons and keys run them.
    void clearDocument();
    void searchPatient();
    void findPatientOfMrNumber();
    void lookupItem();
    void confirmBatch();
    void commitLine();
    void save(bool thenPrint = false);
    void print();
    void loadNumber(qint64 number);
    void restoreUnsaved();
    void takeLineBack(int gridRow);
    void removeGridLine(int gridRow);
    void removeLineOfCode();
    // A return of a saved invoice's lines (the invoice views call it).
    void loadInvForRet(qint64 invoice);
    // Shows or hides the cost and profit panels.
    void toggleCostPanels();

signals:
    void closeRequested();

protected:
    SaleScreen(pharmacy::SaleKind kind, QWidget *parent);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUpFields();
    void setUpGrids();
    void applyCaptions();
    void applyRights();
    void showPatient(const pharmacy::SalePatient &patient);
    void showItem(const pharmacy::SaleItem &item);
    void showBatch(const pharmacy::SaleBatch &batch);
    void showBatchesOf(const QString &code);
    void fillGrid();
    void fillTotals();
    void clearEntryRow();
    void clearStatusBars();
    void showStatus(bool saved);
    void showLoaded();
    void fillSearchGrid();
    // The search grid's columns: the item list's, or the list of the item's group (F7).
    void showSearchColumns(bool group);
    void pickSearchRow();
    void listSameGroup();
    void listBatches();
    void refreshNet();
    void checkLooseUnits();
    bool packQtyFits();
    bool unitQtyFits();
    void moveBack(QLineEdit *field);
    void readDiscount();
    pharmacy::TypedSaleLine typedLine() const;
    int lineOfRow(int gridRow) const;
    QLabel *upper(int panel) const;
    QLabel *lower(int panel) const;

    pharmacy::SaleKind m_kind;
    std::unique_ptr<Ui::SaleScreen> ui;
    std::unique_ptr<pharmacy::SaleDocument> m_document;
    std::optional<int> m_changing;
    bool m_saved = true;
    bool m_costShown = true;
    // The item in hand.
    qint64 m_pack = 1;
    qint64 m_available = 0;
    Decimal m_cost;
    QTimer *m_clock;
};

} // namespace vireo
