/*
 * Builds the clinic information screen and connects it to the functions that load, check and store
 * the data. The constructor creates the widgets, wires them and ends by loading the stored values.
 * Name, address and contact wait for the Save button, whereas a click on a heading switch or a
 * newly chosen logo is stored at once. Every writing path asks for the same right again when it
 * runs, even though the constructor has already disabled its controls for users without it.
 * Database work goes through runCommand().
 */
#include "frmHospital.h"

#include "ClinicSettings.h"
#include "CommandRunner.h"
#include "KeyFilters.h"
#include "Messages.h"
#include "Rights.h"
#include "Settings.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

QCheckBox *headingBox(QWidget *parent, const QString &name, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

} // namespace

frmHospital::frmHospital(const LocalFiles &files, QWidget *parent)
    : QWidget(parent)
    , m_files(files)
{
    setObjectName(u"frmHospital"_s);
    setWindowTitle(u"CLINIC Information"_s);
    // Kept in a member so that setFileChooser() can replace the dialog. An empty result means the
    // dialog was cancelled, and browseForLogo() then stops.
    m_chooseFile = [this] {
        return QFileDialog::getOpenFileName(this, tr("Clinic Logo"), QString(),
            u"Graphics Files (*.jpg)"_s, nullptr, QFileDialog::ReadOnly);
    };

    auto *tabs = new QTabWidget(this);
    auto *clinic = new QWidget(tabs);
    auto *form = new QFormLayout(clinic);
    m_name = new QLineEdit(clinic);
    m_name->setObjectName(u"txtClinicName"_s);
    m_address = new QPlainTextEdit(clinic);
    m_address->setObjectName(u"txtAddress"_s);
    m_contact = new QLineEdit(clinic);
    m_contact->setObjectName(u"txtContact"_s);
    // The address is a multi-line editor in which Enter starts a new line, so it is not part of
    // this loop.
    for (QLineEdit *edit : {m_name, m_contact}) {
        installFocusHighlight(edit);
        installEnterMovesNext(edit);
    }
    m_logo = new QLabel(clinic);
    m_logo->setObjectName(u"picLogo"_s);
    m_logo->setMinimumSize(120, 120);
    auto *browse = commandButton(clinic, u"cmdBrowse"_s, u"Browse for logo..."_s);
    form->addRow(u"Clinic Name:"_s, m_name);
    form->addRow(u"Address:"_s, m_address);
    form->addRow(u"Contact Number:"_s, m_contact);
    form->addRow(u"Clinic Logo:"_s, m_logo);
    form->addRow(QString(), browse);
    tabs->addTab(clinic, u"Clinic"_s);

    auto *headings = new QWidget(tabs);
    auto *boxes = new QVBoxLayout(headings);
    m_doctorInfo = headingBox(headings, u"chkDoctorInfo"_s,
        u"Print Doctor Name and info  in Prescription Headings area"_s);
    m_prescriptionHeading =
        headingBox(headings, u"chkPrescriptionHeading"_s, u"Print Heading on Prescription"_s);
    m_reportHeading =
        headingBox(headings, u"chkReportHeading"_s, u"Print Heading on all Other Reports"_s);
    for (QCheckBox *box : {m_doctorInfo, m_prescriptionHeading, m_reportHeading})
        boxes->addWidget(box);
    boxes->addStretch();
    tabs->addTab(headings, u"Headings"_s);

    auto *save = commandButton(this, u"cmdSave"_s, u"Save"_s);
    auto *clearButton = commandButton(this, u"cmdClear"_s, u"Clear"_s);
    auto *close = commandButton(this, u"cmdClose"_s, u"Close"_s);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(clearButton);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);

    // The heading switches act at once.
    const std::pair<QCheckBox *, HeadingSwitch> switches[] = {
        {m_prescriptionHeading, HeadingSwitch::Prescription},
        {m_reportHeading, HeadingSwitch::OtherReports}, {m_doctorInfo, HeadingSwitch::DoctorInfo}};
    for (const auto &[box, which] : switches) {
        // The signal is clicked rather than toggled because setChecked() does not emit clicked.
        // Filling the boxes in load() and undoing a refused click therefore write nothing. Box and
        // switch are captured by value, since the array is gone when the constructor returns.
        connect(box, &QCheckBox::clicked, this, [box, which](bool on) {
            if (!checkRight({12, Flag::rA})) {
                // The box has already changed by the time the click arrives, so a refusal has to
                // turn it back.
                box->setChecked(!on);
                return;
            }
            runCommand([&] { setHeadingSwitch(SharedConnection(), which, on); });
        });
    }
    connect(save, &QPushButton::clicked, this, &frmHospital::save);
    connect(clearButton, &QPushButton::clicked, this, &frmHospital::clear);
    connect(close, &QPushButton::clicked, this, &frmHospital::closeRequested);
    connect(browse, &QPushButton::clicked, this, &frmHospital::browseForLogo);

    // Clear and Close stay enabled for everyone, as neither stores anything.
    const bool mayChange = currentUser().rights.has(12, Flag::rA);
    for (QWidget *w : std::initializer_list<QWidget *> {
             save, browse, m_doctorInfo, m_prescriptionHeading, m_reportHeading})
        w->setEnabled(mayChange);
    // Has to come last, because it fills widgets created above.
    load();
}

// The record is read in full before the first widget changes, so a failed read leaves the fields
// as they were. The logo comes from the database, not from the workstation's file.
void frmHospital::load()
{
    runCommand([this] {
        const ClinicInformation info = loadClinicInformation(SharedConnection());
        m_name->setText(info.name);
        m_address->setPlainText(info.address);
        m_contact->setText(info.contact);
        m_prescriptionHeading->setChecked(info.prescriptionHeading);
        m_reportHeading->setChecked(info.reportHeading);
        m_doctorInfo->setChecked(info.doctorInHeading);
        LoadLogo(SharedConnection(), m_logo);
    });
}

void frmHospital::save()
{
    if (!checkRight({12, Flag::rA}))
        return;
    // The values follow the member order of ClinicInformation. The last three are all bool, so a
    // swapped pair would compile and store the wrong switch.
    const ClinicInformation info {m_name->text(), m_address->toPlainText(), m_contact->text(),
        m_prescriptionHeading->isChecked(), m_reportHeading->isChecked(),
        m_doctorInfo->isChecked()};
    if (const auto refusal = checkClinicInformation(info)) {
        Messages::instance().critical(u"Information"_s, refusal->text);
        // Indexed by ClinicRefusal::Field, so the order must stay Name, Address, Contact. A
        // refused contact has index 2 and puts the focus in m_contact.
        QWidget *fields[] = {m_name, m_address, m_contact};
        fields[int(refusal->field)]->setFocus();
        return;
    }
    // The confirmation depends on the result of runCommand(), so a failed save does not announce
    // success.
    if (runCommand([&] { saveClinicInformation(SharedConnection(), m_files, info); }))
        Messages::instance().information(u"Information"_s, u"Information Seved"_s);
}

// Empties the screen without touching the database or the heading switches. Pressing Save straight
// afterwards is refused at the clinic name.
void frmHospital::clear()
{
    m_name->clear();
    m_address->clear();
    m_contact->clear();
    m_logo->clear();
}

// The right is checked before the dialog opens, so a user without it is not asked to pick a file
// first.
void frmHospital::browseForLogo()
{
    if (!checkRight({12, Flag::rA}))
        return;
    const QString chosen = m_chooseFile();
    if (chosen.isEmpty())
        return;
    runCommand([&] {
        // The label is refreshed from the stored logo, and just when something was stored. An
        // empty file leaves the old picture showing.
        if (importLogo(SharedConnection(), m_files, chosen))
            LoadLogo(SharedConnection(), m_logo);
    });
}

} // namespace vireo
