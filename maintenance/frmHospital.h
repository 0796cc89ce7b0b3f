#pragma once

#include "Workstation.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vireo {

// "CLINIC Information": the clinic's name, address, contact number, logo and the heading
// switches that every printout follows.
class frmHospital : public QWidget
{
    Q_OBJECT

public:
    explicit frmHospital(const LocalFiles &files = LocalFiles(), QWidget *parent = nullptr);

    // How the logo file is chosen (a file dialog; tests give a path).
    void setFileChooser(std::function<QString()> chooser) { m_chooseFile = std::move(chooser); }

signals:
    void closeRequested();

private:
    void load();
    void save();
    void clear();
    void browseForLogo();

    LocalFiles m_files;
    QLineEdit *m_name;
    QPlainTextEdit *m_address;
    QLineEdit *m_contact;
    QLabel *m_logo;
    QCheckBox *m_doctorInfo;
    QCheckBox *m_prescriptionHeading;
    QCheckBox *m_reportHeading;
    std::function<QString()> m_chooseFile;
};

} // namespace vireo
