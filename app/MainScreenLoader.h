#pragma once

#include "Workstation.h"
#include "db/Database.h"

#include <QDate>

namespace vireo {

// What the main screen reads each time it opens: the heading switches, the workstation's
// printer, the open reception session, the clinic's heading and the expiry warning. It also
// writes the stored logo to the workstation's logo file.
struct MainScreenValues
{
    bool prescriptionHeading = false;
    bool reportHeading = false;
    QVariant printerSlot;
    QString printerName;
    QVariant currentSession;
    QString heading; // line 1 of the heading file, upper-cased
    QString clinicName;
    QString clinicAddress;
    QString clinicPhone;
    qint64 expiryCount = 0;
};

MainScreenValues loadMainScreenValues(
    Database &db, const LocalFiles &files, const QString &computerName, const QDate &today);
// Also stores the values in the process-wide session values.
void publishMainScreenValues(const MainScreenValues &values);
// "Vireo    (Printer : name )".
QString mainWindowTitle(const QString &printerName);

} // namespace vireo
