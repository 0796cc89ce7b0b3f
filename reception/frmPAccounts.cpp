/*
 * Shows the postings of one visit with their totals and prints its statement. Each change of the
 * search box runs lookUp(), which fills the patient labels and passes the MR number found to
 * listPostings(); that stores it in m_mrNumber, fills the grid and shows the totals. print() uses
 * the stored number, so the statement belongs to the visit last listed. A search that finds
 * nothing clears the labels but leaves the grid, totals and m_mrNumber as they were.
 */
#include "frmPAccounts.h"

#include "Billing.h"
#include "CommandRunner.h"
#include "KeyFilters.h"
#include "ListFillers.h"
#include "Rights.h"
#include "report/ReportLauncher.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

constexpr int kAccounts = 1;

// The order must match the cells built in listPostings(), which fills columns by position, while
// kShown goes by name. S.NO is the row count and stays hidden; SNO, the posting's serial, is
// shown.
const QStringList kColumns {u"S.NO"_s, u"SNO"_s, u"ACTNo"_s, u"Dat"_s, u"DID"_s, u"Loc"_s,
    u"RefNo"_s, u"PRNO"_s, u"Details"_s, u"Amount"_s, u"Disc"_s, u"AmountIn"_s, u"UID"_s,
    u"CompN"_s, u"Code"_s};
// Widths in twips of the columns shown; the others are hidden.
const QHash<QString, int> kShown {{u"SNO"_s, 600}, {u"ACTNo"_s, 800}, {u"Details"_s, 5500},
    {u"Amount"_s, 1500}, {u"Disc"_s, 1500}, {u"AmountIn"_s, 1500}, {u"UID"_s, 1000},
    {u"CompN"_s, 1200}};

QLabel *shownValue(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    return label;
}

} // namespace

frmPAccounts::frmPAccounts(QWidget *parent)
    : QWidget(parent)
{
    build();
    // Must follow build(), which creates the button. print() checks the same right again.
    m_print->setEnabled(currentUser().rights.has(kAccounts, Flag::RRPt));
    runCommand([this] {
        PatientAccounts accounts(SharedConnection());
        // Lists the newest posting's visit first. Setting the search text then emits textChanged
        // and runs lookUp(), which replaces this list if it finds a visit; if it finds none, these
        // rows remain.
        listPostings(accounts.newestPostingMrNumber());
        m_typed->setText(accounts.newestPatientCnic());
    });
}

void frmPAccounts::build()
{
    setObjectName(u"frmPAccounts"_s);
    setWindowTitle(u"Patient Accounts"_s);
    m_typed = new QLineEdit(this);
    m_typed->setObjectName(u"txtCNIC"_s);
    m_typed->setMaxLength(12);
    installFocusHighlight(m_typed);
    m_name = shownValue(this, u"lblPatientName"_s);
    m_contact = shownValue(this, u"lblContact"_s);
    m_age = shownValue(this, u"lblAge"_s);
    m_address = shownValue(this, u"lblAddress"_s);
    m_cnic = shownValue(this, u"lblCNIC"_s);
    m_postings = new QTableWidget(0, int(kColumns.size()), this);
    m_postings->setObjectName(u"grdPostings"_s);
    m_postings->setHorizontalHeaderLabels(kColumns);
    m_postings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_postings->verticalHeader()->hide();
    for (int c = 0; c < kColumns.size(); ++c) {
        if (kShown.contains(kColumns[c]))
            m_postings->setColumnWidth(c, twipsToPixels(kShown.value(kColumns[c])));
        else
            m_postings->setColumnHidden(c, true);
    }
    m_totalAmount = shownValue(this, u"lblTotalAmount"_s);
    m_totalDiscount = shownValue(this, u"lblTotalDisc"_s);
    m_totalIn = shownValue(this, u"lblTotalAmountIn"_s);
    m_print = commandButton(this, u"cmdPrint"_s, u"Print"_s);
    auto *close = commandButton(this, u"cmdClose"_s, u"Close"_s);

    auto *header = new QGridLayout;
    header->addWidget(new QLabel(u"CNIC/MR No:"_s, this), 0, 0);
    header->addWidget(m_typed, 0, 1);
    const std::pair<QString, QLabel *> labels[] = {{u"Patient Name:"_s, m_name},
        {u"Contact #"_s, m_contact}, {u"Age:"_s, m_age}, {u"Address:"_s, m_address},
        {u"CNIC:"_s, m_cnic}};
    int at = 0;
    for (const auto &[caption, label] : labels) {
        // Three caption and value pairs fit in a row below the search box. CNIC, at = 4, goes to
        // row 1 + 4 / 3 = 2, with its caption in column (4 % 3) * 2 = 2 and its value in column 3.
        header->addWidget(new QLabel(caption, this), 1 + at / 3, (at % 3) * 2);
        header->addWidget(label, 1 + at / 3, (at % 3) * 2 + 1);
        ++at;
    }
    auto *totals = new QHBoxLayout;
    totals->addWidget(m_print);
    totals->addWidget(close);
    totals->addStretch();
    totals->addWidget(new QLabel(u"TOTAL:"_s, this));
    for (QLabel *total : {m_totalAmount, m_totalDiscount, m_totalIn})
        totals->addWidget(total);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(m_postings, 1);
    layout->addLayout(totals);

    // textChanged also fires for text set from code, which the constructor relies on.
    connect(m_typed, &QLineEdit::textChanged, this, &frmPAccounts::lookUp);
    connect(m_print, &QPushButton::clicked, this, &frmPAccounts::print);
    // Passed on as a signal; the widget does not close itself here.
    connect(close, &QPushButton::clicked, this, &frmPAccounts::closeRequested);
}

void frmPAccounts::lookUp(const QString &typed)
{
    std::optional<FoundVisit> found;
    runCommand([&] { found = PatientAccounts(SharedConnection()).lookUp(typed); });
    if (!found) {
        for (QLabel *label : {m_name, m_contact, m_age, m_address, m_cnic})
            label->clear();
        return; // the grid keeps its rows
    }
    m_name->setText(QString::number(found->patientId) + u"/ "_s + found->name);
    m_contact->setText(found->contact);
    m_age->setText(found->age);
    m_address->setText(found->address);
    m_cnic->setText(found->cnic);
    listPostings(found->mrNumber);
}

void frmPAccounts::listPostings(const QString &mrNumber)
{
    // Stored before the query, so print() follows the visit asked for even when it has no
    // postings.
    m_mrNumber = mrNumber;
    QList<Posting> postings;
    runCommand([&] { postings = PatientAccounts(SharedConnection()).postings(mrNumber); });
    // Drops surplus rows of the visit shown before. The table owns the items set below and deletes
    // those they replace.
    m_postings->setRowCount(int(postings.size()));
    for (int row = 0; row < postings.size(); ++row) {
        const Posting &p = postings[row];
        const QStringList cells {QString::number(row + 1), QString::number(p.serial),
            QString::number(p.account), p.date.toString(u"dd/MM/yyyy"_s),
            QString::number(p.doctorId), QString::number(p.location), QString::number(p.reference),
            p.mrNumber, p.details, shownAmount(p.amount), shownAmount(p.discount),
            shownAmount(p.amountIn), QString::number(p.userId), p.computer, p.code};
        for (int c = 0; c < cells.size(); ++c)
            m_postings->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    // Added up from the same list that fills the rows, so the totals and the grid agree.
    const PostingTotals totals = PatientAccounts::totals(postings);
    m_totalAmount->setText(shownAmount(totals.amount));
    m_totalDiscount->setText(shownAmount(totals.discount));
    m_totalIn->setText(shownAmount(totals.amountIn));
}

void frmPAccounts::print()
{
    if (!checkRight({kAccounts, Flag::RRPt}))
        return;
    runCommand([this] {
        // statement() may give nothing, and then no report is shown.
        if (const auto layout = PatientAccounts(SharedConnection()).statement(m_mrNumber))
            report::ShowReportOnWidePrinter(*layout, this);
    });
}

} // namespace vireo
