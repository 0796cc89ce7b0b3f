/*
 * Maintains the charge heads of three kinds of revenue account: lists them with a search, and
 * adds, edits, deletes and reports them. The kind chosen in the combo governs everything else,
 * since heads are numbered and looked up within their kind; changing it reloads the list and
 * empties the form. m_editing tells save() whether the number shown belongs to an existing head,
 * while m_loadedId tells deleteHead() which head the form stands for. Both are reset by
 * clearFields(), so a preview number is never taken for a stored head.
 */
#include "frmSubAcc.h"

#include "CommandRunner.h"
#include "DataHelpers.h"
#include "KeyFilters.h"
#include "ListFillers.h"
#include "Messages.h"
#include "Rights.h"
#include "report/ReportLauncher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {
constexpr int kAccounts = 1;
}

frmSubAcc::frmSubAcc(QWidget *parent)
    : QWidget(parent)
    , m_kind(new QComboBox(this))
    , m_id(new QLineEdit(this))
    , m_name(new QLineEdit(this))
    , m_charges(new QLineEdit(this))
    , m_default(new QCheckBox(u"Load by default"_s, this))
    , m_search(new QLineEdit(this))
    , m_list(new QTableWidget(this))
{
    setObjectName(u"frmSubAcc"_s);
    setWindowTitle(u"Manage Sub Accouts"_s);
    m_kind->setObjectName(u"cboKind"_s);
    m_id->setObjectName(u"txtID"_s);
    m_id->setReadOnly(true);
    m_name->setObjectName(u"txtName"_s);
    m_charges->setObjectName(u"txtCharges"_s);
    m_default->setObjectName(u"chkDefault"_s);
    m_search->setObjectName(u"txtSearch"_s);
    m_list->setObjectName(u"grdList"_s);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    installKeyFilter(m_charges, KeyFilterKind::DigitsOnly);
    for (QLineEdit *field : {m_name, m_charges}) {
        installFocusHighlight(field);
        installEnterMovesNext(field);
    }
    // The number in front of the title is for display; the item's data carries the kind, and
    // kind() reads it from there. The combo is filled before its signal is connected, so
    // kindChanged() does not run for the first item added.
    for (ChargeKind k :
        {ChargeKind::XRay, ChargeKind::SpecialDiagnostics, ChargeKind::GeneralCharges})
        m_kind->addItem(QString::number(int(k)) + u"     "_s + chargeKindTitle(k), int(k));

    auto *heading = new QLabel(u"Manage Revenue Sub Accounts"_s, this);
    heading->setStyleSheet(u"font-size: 14pt; font-weight: bold;"_s);
    auto *form = new QFormLayout;
    form->addRow(u"Acc. Title:"_s, m_kind);
    form->addRow(u" ID:"_s, m_id);
    form->addRow(u" Name:"_s, m_name);
    form->addRow(u"Charges:"_s, m_charges);
    form->addRow(QString(), m_default);
    auto *save = commandButton(this, u"cmdSave"_s, u"Save"_s);
    auto *clear = commandButton(this, u"cmdClear"_s, u"Clear"_s);
    auto *remove = commandButton(this, u"cmdDelete"_s, u"Delete"_s);
    auto *reportButton = commandButton(this, u"cmdReport"_s, u"Report"_s);
    auto *close = commandButton(this, u"cmdClose"_s, u"Close"_s);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {save, clear, remove, reportButton, close})
        buttons->addWidget(b);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(u"Search:"_s, this));
    searchRow->addWidget(m_search, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addLayout(searchRow);
    layout->addWidget(m_list, 1);
    layout->addWidget(new QLabel(u"Double Click the record you want to edit"_s, this));

    // Save and Report are disabled without the right. Delete stays enabled, and deleteHead() tells
    // the user when the right is missing.
    const SectionRights &rights = currentUser().rights;
    save->setEnabled(rights.has(kAccounts, Flag::RSav));
    reportButton->setEnabled(rights.has(kAccounts, Flag::RRPt));
    connect(m_kind, &QComboBox::currentIndexChanged, this, &frmSubAcc::kindChanged);
    connect(m_search, &QLineEdit::textChanged, this, &frmSubAcc::refreshList);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { editRow(row); });
    connect(save, &QPushButton::clicked, this, &frmSubAcc::save);
    connect(clear, &QPushButton::clicked, this, [this] {
        clearFields();
        m_name->setFocus();
    });
    connect(remove, &QPushButton::clicked, this, &frmSubAcc::deleteHead);
    connect(reportButton, &QPushButton::clicked, this, &frmSubAcc::report);
    connect(close, &QPushButton::clicked, this, &frmSubAcc::closeRequested);
    // Called by hand because the selection was made before the signal was connected; it fills the
    // list and shows the first preview number.
    kindChanged();
}

// Gives the selected kind, or nothing when the combo has no selection. Callers test for that
// before they query, as each query needs a kind.
std::optional<ChargeKind> frmSubAcc::kind() const
{
    const QVariant key = m_kind->currentData();
    if (!key.isValid())
        return std::nullopt;
    return ChargeKind(key.toInt());
}

// Clearing the form is required here, not just tidy: a number loaded under one kind could
// otherwise be saved or deleted under another, where it may belong to a different head. The "Load
// by default" box is shown for general charges alone, and clearing also unticks it for the other
// kinds.
void frmSubAcc::kindChanged()
{
    m_default->setVisible(kind() == ChargeKind::GeneralCharges);
    refreshList();
    clearFields();
}

// Runs on each change of the search text as well as after saving and deleting, so the list
// reflects the current kind and filter.
void frmSubAcc::refreshList()
{
    const auto k = kind();
    if (!k)
        return;
    runCommand([this, k] {
        Database &db = SharedConnection();
        const auto [sql, values] = chargeHeadListQuery(db.dialect(), *k, m_search->text());
        FillGrid(db, sql, values, m_list);
        // Widths in twips for grid columns 1 to 5; column 0 is not sized. editRow() reads columns
        // 2 to 5 as number, name, charges and default flag, so the query's column order must
        // match.
        const int widths[] = {700, 470, 6650, 960, 800};
        for (int c = 0; c < 5; ++c)
            m_list->setColumnWidth(c + 1, twipsToPixels(widths[c]));
    });
}

// Prepares the form for a new head. The charge of 0 is a placeholder that save() refuses, so an
// amount has to be entered. -1 in m_loadedId differs from the preview number, which makes
// deleteHead() refuse until a head is loaded or saved.
void frmSubAcc::clearFields()
{
    m_name->clear();
    m_charges->setText(u"0"_s);
    m_default->setChecked(false);
    m_editing = false;
    m_loadedId = -1;
    if (const auto k = kind())
        runCommand([this, k] {
            m_id->setText(QString::number(nextChargeHeadNumber(SharedConnection(), *k)));
        });
}

// Copies the row's texts from the list without asking the database again, so the form shows the
// head as of the last refresh. Any flag text other than "0" ticks the default box.
void frmSubAcc::editRow(int row)
{
    if (row < 0 || !checkRight({kAccounts, Flag::REDT}))
        return;
    m_id->setText(m_list->item(row, 2)->text());
    m_name->setText(m_list->item(row, 3)->text());
    m_charges->setText(
        Decimal::parse(m_list->item(row, 4)->text()).value_or(Decimal()).toString(0));
    m_default->setChecked(m_list->item(row, 5)->text() != u"0"_s);
    // From here save() passes the number on the form, and deleteHead() accepts it because
    // m_loadedId matches.
    m_editing = true;
    m_loadedId = m_id->text().toLongLong();
}

void frmSubAcc::save()
{
    if (!checkRight({kAccounts, Flag::RSav}))
        return;
    Messages &messages = Messages::instance();
    const auto k = kind();
    if (!k) {
        messages.critical(
            u"Accounts"_s, u"Account head is not available. Please enter correct account head."_s);
        return;
    }
    if (m_name->text().trimmed().isEmpty()) {
        messages.critical(u"Account Name"_s, u"Enter the name please"_s);
        m_name->setFocus();
        return;
    }
    // The amount must be a number above zero: "0" parses but is refused, just like an empty field.
    const auto amount = Decimal::parse(m_charges->text());
    if (!amount || *amount <= Decimal()) {
        messages.critical(u"Amount"_s, u"Enter the Box please"_s);
        m_charges->setFocus();
        return;
    }
    // A head being edited is passed with its number, a new one without, so the preview is never
    // used as a key. saveChargeHead() returns the number actually stored; keeping it in m_loadedId
    // lets the user delete the head straight after saving.
    runCommand([&] {
        const ChargeHead head {*k,
            m_editing ? std::optional<qint64>(m_id->text().toLongLong()) : std::nullopt,
            m_name->text(), *amount, m_default->isChecked()};
        m_loadedId = saveChargeHead(SharedConnection(), head);
        m_id->setText(QString::number(m_loadedId));
        m_editing = false;
        refreshList();
    });
}

// Checks in order the right, the kind, that the number stands for a loaded head that still exists,
// and whether deletion is refused for a reason of its own. The user is asked to confirm after all
// of these, so a question is never put for a head that cannot go.
void frmSubAcc::deleteHead()
{
    Messages &messages = Messages::instance();
    if (!currentUser().rights.has(kAccounts, Flag::Rdlt)) {
        messages.critical(
            u"User Rights"_s, u"You do not have the rights to Delete from this Section."_s);
        return;
    }
    const auto k = kind();
    if (!k)
        return;
    runCommand([&] {
        Database &db = SharedConnection();
        // Only a head loaded on the screen (or saved from it): after "Clear" the number shown
        // is a preview, which another workstation's new head may have taken meanwhile.
        const qint64 id = m_id->text().toLongLong();
        // After "Clear" with a preview of 15, m_loadedId is -1 and the deletion stops here, even
        // if a head 15 exists by now. The count catches a loaded head that has been deleted
        // elsewhere. Both key columns are needed, as the number alone does not identify a head.
        if (m_loadedId != id ||
            CountRecords(db, u"SubAccounts"_s, u"AccTID = ? AND SNO = ?"_s, {int(*k), id}) == 0) {
            messages.critical(u"Head"_s, u"Enter a valid Head  please"_s);
            return;
        }
        if (const auto refusal = chargeHeadDeleteRefusal(db, *k, id)) {
            messages.critical(u"Head"_s, *refusal);
            return;
        }
        if (!messages.confirm(u"Delete"_s, u"do you want to delete the selected  Head?"_s))
            return;
        deleteChargeHead(db, *k, id);
        refreshList();
        // Resets m_loadedId and shows a fresh preview number, so the deleted head cannot be
        // addressed again from the form.
        clearFields();
    });
}

// Reports every head of the selected kind in number order. The search text is not applied, so the
// report can hold more rows than the list on the screen.
void frmSubAcc::report()
{
    const auto k = kind();
    if (!k || !checkRight({kAccounts, Flag::RRPt}))
        return;
    runCommand(
        [&] {
            report::ReportContext context;
            context.labelTexts.insert(u"lblHead"_s, u"Acc Head : "_s + m_kind->currentText());
            report::ShowReportOnWidePrinter(
                report::buildReport(SharedConnection(), u"rptGenExp"_s,
                    u"SELECT AccTID, SNO, ExpName, Amount FROM SubAccounts "
                    "WHERE AccTID = ? ORDER BY SNO"_s,
                    {int(*k)}, true, true, context),
                this);
        },
        u"Printer Page?"_s);
}

} // namespace vireo
