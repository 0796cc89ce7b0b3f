#pragma once

#include "DocumentView.h"

#include <QWidget>

#include <memory>

class QTimer;

namespace Ui {
class InvoiceViewScreen;
class PurchaseViewScreen;
} // namespace Ui

namespace vireo {

// "Invoice View" and "Invoice Return View": one saved sale invoice or sale return at a time,
// paged by number; printed, handed to its entry screen for change, or (an invoice) turned
// into a sale return. The logic is pharmacy::DocumentView's.
class InvoiceViewScreen : public QWidget
{
    Q_OBJECT

public:
    ~InvoiceViewScreen() override;

    qint64 shownNumber() const { return m_shown.number; }
    bool isRefreshing() const;

    // Commands, as their buttons and keys run them.
    void showNumber(qint64 number);
    void showTyped();
    void stepUp();
    void stepDown();
    void print();
    void edit();
    void makeReturn();
    void refreshClock();

signals:
    void closeRequested();
    // The shown number, for the sale screen (or the sale return screen) to load.
    void editRequested(qint64 number);
    // An invoice to prepare a sale return from.
    void returnRequested(qint64 invoice);

protected:
    InvoiceViewScreen(pharmacy::DocumentKind kind, QWidget *parent);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearScreen();
    void fill(const pharmacy::ShownDocument &shown);
    void showLineProfit(int row);

    std::unique_ptr<Ui::InvoiceViewScreen> ui;
    pharmacy::DocumentView m_view;
    pharmacy::ShownDocument m_shown;
    QTimer *m_clock;
};

class frmInvVw : public InvoiceViewScreen
{
    Q_OBJECT

public:
    explicit frmInvVw(QWidget *parent = nullptr);
};

class frmInvRVw : public InvoiceViewScreen
{
    Q_OBJECT

public:
    explicit frmInvRVw(QWidget *parent = nullptr);
};

// "Purchase View" and the purchase return view: one saved card at a time with its supplier's
// current balance, paged by number, printed or handed to its entry screen.
class PurchaseViewScreen : public QWidget
{
    Q_OBJECT

public:
    ~PurchaseViewScreen() override;

    qint64 shownNumber() const { return m_shown.number; }

    void showNumber(qint64 number);
    void showTyped();
    void stepUp();
    void stepDown();
    void print();
    void edit();

signals:
    void closeRequested();
    void editRequested(qint64 card);

protected:
    PurchaseViewScreen(pharmacy::DocumentKind kind, QWidget *parent);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearScreen();
    void fill(const pharmacy::ShownDocument &shown);

    std::unique_ptr<Ui::PurchaseViewScreen> ui;
    pharmacy::DocumentView m_view;
    pharmacy::ShownDocument m_shown;
};

class frmPurchVw : public PurchaseViewScreen
{
    Q_OBJECT

public:
    explicit frmPurchVw(QWidget *parent = nullptr);
};

class frmPurchRetVw : public PurchaseViewScreen
{
    Q_OBJECT

public:
    explicit frmPurchRetVw(QWidget *parent = nullptr);
};

} // namespace vireo
