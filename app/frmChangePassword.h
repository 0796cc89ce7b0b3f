#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class frmChangePassword;
}

namespace vireo {

// The logged-in user changes his own password; the previous one is checked against the
// stored hash.
class frmChangePassword : public QDialog
{
    Q_OBJECT

public:
    explicit frmChangePassword(QWidget *parent = nullptr);
    ~frmChangePassword() override;

private:
    void save();

    std::unique_ptr<Ui::frmChangePassword> ui;
};

} // namespace vireo
