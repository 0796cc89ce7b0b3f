/*
 * Lets the logged-in user replace their password: a click on Save hands the three typed texts to
 * changeUserPassword, and its result decides which message appears and which box gets the focus.
 */
#include "frmChangePassword.h"

#include "ui_frmChangePassword.h"

#include "CommandRunner.h"
#include "KeyFilters.h"
#include "Messages.h"
#include "UserAccounts.h"

namespace vireo {

using namespace Qt::StringLiterals;

frmChangePassword::frmChangePassword(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::frmChangePassword>())
{
    ui->setupUi(this);
    ui->lblUserId->setText(QString::number(currentUser().id));
    ui->lblUserName->setText(currentUser().name);
    for (QLineEdit *field : {ui->txtPrevious, ui->txtNew, ui->txtConfirm}) {
        installFocusHighlight(field);
        installEnterMovesNext(field);
    }
    connect(ui->cmdSave, &QPushButton::clicked, this, &frmChangePassword::save);
    connect(ui->cmdClose, &QPushButton::clicked, this, &QDialog::close);
}

frmChangePassword::~frmChangePassword() = default;

void frmChangePassword::save()
{
    runCommand([this] {
        // The id is read from currentUser() at the click, not from the label, which is display
        // only. The texts are passed on as typed, without trimming.
        const PasswordChange result = changeUserPassword(SharedConnection(), currentUser().id,
            ui->txtPrevious->text(), ui->txtNew->text(), ui->txtConfirm->text());
        // A refusal leaves the typed texts in place, so just the box in focus needs correcting. No
        // case closes the dialog: after a success it also stays open until Close is clicked.
        switch (result) {
        case PasswordChange::PreviousInvalid:
            Messages::instance().critical(
                u"Password"_s, u"Previous Password Invalid. Retype it again please."_s);
            ui->txtPrevious->setFocus();
            break;
        case PasswordChange::EmptyNew:
            Messages::instance().critical(u"Password"_s, EmptyPasswordText);
            ui->txtNew->setFocus();
            break;
        case PasswordChange::NotConfirmed:
            Messages::instance().critical(
                u"Password"_s, u"New password did not confirme. Correct it please."_s);
            ui->txtConfirm->setFocus();
            break;
        case PasswordChange::Changed:
            Messages::instance().information(u"Password"_s, u"Password changed successfully."_s);
            break;
        }
    });
}

} // namespace vireo
