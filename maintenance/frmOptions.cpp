/*
 * Shows the printing options as six rows of a check box, a label and a copies spinner, plus two
 * separate check boxes. The constructor builds the rows through addGroup() and then fills them
 * from the database. On Save, read() collects the widgets into a PrintOptions value that is
 * written in one call. The combined report box stands apart from that path: a click on it is
 * stored immediately, and Save does not write it.
 */
#include "frmOptions.h"

#include "ClinicSettings.h"
#include "CommandRunner.h"
#include "Rights.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vireo {

using namespace Qt::StringLiterals;

frmOptions::frmOptions(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"frmOptions"_s);
    setWindowTitle(u"Options"_s);
    auto *grid = new QGridLayout;
    // The short name passed here becomes part of the widgets' object names, so changing it changes
    // what a findChild() lookup by name has to ask for.
    m_opd = addGroup(
        grid, 0, u"OPD"_s, u"Print Directly (OPD Receipts)"_s, u"Print Copies of OPD Receipt:"_s);
    m_laboratory = addGroup(grid, 1, u"Lab"_s, u"Print Directly (Lab Receipts)"_s,
        u"Print Copies of Lab test Receipt:"_s);
    m_special = addGroup(grid, 2, u"Spl"_s, u"Print Directly (Lab Receipts)"_s,
        u"Print Copies of Splecial Diagnostic Receipt:"_s);
    m_general = addGroup(grid, 3, u"Gen"_s, u"Print Directly General Charges)"_s,
        u"Print Copies of General Charges Receipt:"_s);
    m_sale = addGroup(
        grid, 4, u"Sale"_s, u"Print Sale Invoice Directly "_s, u"Print Copies of Sale Invoice:"_s);
    m_return = addGroup(grid, 5, u"Return"_s, u"Print Return Invoice Directly "_s,
        u"Print Copies of Return Invoice:"_s);
    m_labHeading = new QCheckBox(u"Print heading on Test Reports"_s, this);
    m_labHeading->setObjectName(u"chkLabHeading"_s);
    m_combined = new QCheckBox(u"Print Test Reult on Combined Report"_s, this);
    m_combined->setObjectName(u"chkCombined"_s);
    // Acts at once, so it checks the options' right itself.
    m_combined->setEnabled(currentUser().rights.has(12, Flag::RB));
    // Uses clicked so that the setChecked() calls in load() and in the refusal below do not write
    // the setting again.
    connect(m_combined, &QCheckBox::clicked, this, [this](bool on) {
        if (!checkRight({12, Flag::RB})) {
            // The click has already flipped the box, so a refusal restores the earlier state.
            m_combined->setChecked(!on);
            return;
        }
        runCommand([&] { setCombinedReport(SharedConnection(), on); });
    });

    auto *save = new QPushButton(u"Save"_s, this);
    save->setObjectName(u"cmdSave"_s);
    auto *close = new QPushButton(u"Close"_s, this);
    close->setObjectName(u"cmdClose"_s);
    connect(save, &QPushButton::clicked, this, &frmOptions::save);
    connect(close, &QPushButton::clicked, this, &frmOptions::closeRequested);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_labHeading);
    layout->addWidget(m_combined);
    layout->addStretch();
    layout->addLayout(buttons);
    // Needs every group and both check boxes to exist already.
    load();
}

// Returns plain pointers to widgets owned by the form, so a Group can be copied freely and stays
// usable as long as the form lives. With the name "OPD" the widgets are called chkOPD, spnOPD and
// lblOPD.
frmOptions::Group frmOptions::addGroup(
    QGridLayout *grid, int row, const QString &name, const QString &box, const QString &label)
{
    Group group {new QCheckBox(box, this), new QSpinBox(this), new QLabel(label, this)};
    group.direct->setObjectName(u"chk"_s + name);
    group.copies->setObjectName(u"spn"_s + name);
    group.label->setObjectName(u"lbl"_s + name);
    // The same limits as copiesOf() applies on loading, so a loaded number always fits the
    // spinner.
    group.copies->setRange(1, 6);
    // Copies change with the spinner only.
    group.copies->findChild<QLineEdit *>()->setReadOnly(true);
    // The group is captured by value because the local variable ends with this call. The toggled
    // signal also fires when code changes the box, which keeps spinner and label in step with it.
    connect(group.direct, &QCheckBox::toggled, this, [group](bool on) {
        group.copies->setEnabled(on);
        group.label->setEnabled(on);
    });
    grid->addWidget(group.direct, row, 0);
    grid->addWidget(group.label, row, 1);
    grid->addWidget(group.copies, row, 2);
    return group;
}

void frmOptions::load()
{
    runCommand([this] {
        const PrintOptions options = loadPrintOptions(SharedConnection());
        // Pairs each row of widgets with its options. A new kind of receipt must be added here and
        // in read(), or it would be shown but not saved, or the reverse.
        const std::pair<Group, PrintGroup> groups[] = {{m_opd, options.opd},
            {m_laboratory, options.laboratory}, {m_special, options.specialDiagnostics},
            {m_general, options.generalCharges}, {m_sale, options.saleInvoice},
            {m_return, options.returnInvoice}};
        for (const auto &[group, value] : groups) {
            group.copies->setValue(value.copies);
            group.direct->setChecked(value.direct);
            // Set explicitly because toggled fires on a change alone. A new check box starts
            // unticked, so loading "not direct" emits nothing and would leave the spinner enabled.
            group.copies->setEnabled(value.direct);
            group.label->setEnabled(value.direct);
        }
        m_labHeading->setChecked(options.labReportHeading);
        m_combined->setChecked(options.combinedReport);
    });
}

// A disabled spinner is still read, so the number of copies survives while direct printing is off:
// an unticked box with 3 copies is saved as off and 3.
PrintOptions frmOptions::read() const
{
    auto of = [](const Group &g) {
        return PrintGroup {g.direct->isChecked(), g.copies->value()};
    };
    PrintOptions options;
    options.opd = of(m_opd);
    options.laboratory = of(m_laboratory);
    options.specialDiagnostics = of(m_special);
    options.generalCharges = of(m_general);
    options.saleInvoice = of(m_sale);
    options.returnInvoice = of(m_return);
    options.labReportHeading = m_labHeading->isChecked();
    options.combinedReport = m_combined->isChecked();
    return options;
}

// The Save button is enabled for every user, so the right is checked here, before anything is read
// or written.
void frmOptions::save()
{
    if (!checkRight({12, Flag::RB}))
        return;
    runCommand([this] { savePrintOptions(SharedConnection(), read()); });
}

} // namespace vireo
