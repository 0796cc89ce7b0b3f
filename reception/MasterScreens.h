#pragma once

#include "db/Database.h"

#include <functional>
#include <optional>

class QDialog;
class QLayout;
class QPushButton;

// What the departments and consultants screens share.
namespace vireo {

// The master records section of the rights.
constexpr int MasterRecordsSection = 11;

struct MasterCommands
{
    QPushButton *save;
    QPushButton *edit;
    QPushButton *remove;
    QPushButton *print;
    QPushButton *clear;
};

// Lays out a master screen: its fields, its grid and the commands Save, Edit, Delete,
// Print, Clear and Close, each enabled by its right; Close closes the screen.
MasterCommands layOutMasterScreen(QDialog *screen, QLayout *fields, QWidget *grid);

// Deletes a selected row after its checks: a refusal is shown under "Records"; otherwise
// "Do you want to delete this record?" is asked under "Delete" and, on Yes, `remove` runs
// followed by `after`. Needs the section's delete right.
void deleteMasterRecord(qint64 id, const std::function<std::optional<QString>(Database &)> &refusal,
    const std::function<void(Database &)> &remove, const std::function<void()> &after);
// Closes the screen and shows a list report with the clinic's heading; needs the report right.
void printMasterList(QDialog *screen, const QString &report, const QString &query);

} // namespace vireo
