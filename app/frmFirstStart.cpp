/*
 * Asks for a new password twice and whether demo data is wanted. OK stays disabled until both
 * boxes hold text, and the two are compared when it is pressed; the caller reads the answers after
 * the dialog was accepted.
 */
#include "frmFirstStart.h"

#include "ui_frmFirstStart.h"

#include "KeyFilters.h"
#include "Messages.h"

#include <QPushButton>

namespace vireo {

frmFirstStart::frmFirstStart(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::frmFirstStart>())
{
    ui->setupUi(this);
    for (QLineEdit *field : {ui->txtPassword, ui->txtConfirm}) {
        installFocusHighlight(field);
        connect(field, &QLineEdit::textChanged, this, &frmFirstStart::updateOkButton);
    }
    installEnterMovesNext(ui->txtPassword);
    connect(ui->buttons, &QDialogButtonBox::accepted, this, &frmFirstStart::accept);
    connect(ui->buttons, &QDialogButtonBox::rejected, this, &frmFirstStart::reject);
    // No textChanged has arrived for the empty boxes yet, so without this call OK would start
    // enabled.
    updateOkButton();
}

frmFirstStart::~frmFirstStart() = default;

QString frmFirstStart::password() const
{
    return ui->txtPassword->text();
}

bool frmFirstStart::wantsDemo() const
{
    return ui->chkDemo->isChecked();
}

void frmFirstStart::updateOkButton()
{
    ui->buttons->button(QDialogButtonBox::Ok)
        ->setEnabled(!ui->txtPassword->text().isEmpty() && !ui->txtConfirm->text().isEmpty());
}

void frmFirstStart::accept()
{
    // On a mismatch the base accept() is not reached, so the dialog stays open and just the
    // confirmation has to be typed again.
    if (ui->txtPassword->text() != ui->txtConfirm->text()) {
        Messages::instance().critical(
            tr("Administrator Password"), tr("The two passwords are not the same."));
        ui->txtConfirm->clear();
        ui->txtConfirm->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace vireo
