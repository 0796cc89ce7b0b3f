#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class frmFirstStart;
}

namespace vireo {

// Asked once, when this workstation's embedded database does not exist yet: the password of
// the administrator the new database is created with. No password is built in.
class frmFirstStart : public QDialog
{
    Q_OBJECT

public:
    explicit frmFirstStart(QWidget *parent = nullptr);
    ~frmFirstStart() override;

    QString password() const;
    bool wantsDemo() const;

protected:
    void accept() override;

private:
    void updateOkButton();

    std::unique_ptr<Ui::frmFirstStart> ui;
};

} // namespace vireo
