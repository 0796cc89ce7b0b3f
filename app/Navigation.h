#pragma once

#include "Rights.h"

#include <QList>
#include <QString>

// The main window's menus, toolbar and main-screen buttons as tables: caption, key, the
// screen a command opens, the right that gates it and the refusal it shows. The window
// builds itself from these tables, and the tests walk the same tables.
namespace vireo::navigation {

struct Gate
{
    Right right;
    Refusal refusal = Refusal::NotGranted;
};

struct MenuCommand
{
    QString menu; // top-level menu caption
    QString submenu; // empty, or the submenu caption
    QString caption;
    QString screen; // what it opens (a screen name, or an action such as "logoff")
    QString shortcut; // empty or a key sequence ("Ctrl+P", "F6")
    std::optional<Gate> gate;
    bool hidden = false;
};

struct ToolbarButton
{
    int position; // 1 to 17; positions 2, 7, 9, 12 and 15 are separators
    QString caption;
    QString key;
    QString screen; // empty: the button does nothing
    std::optional<Right> gate;
};

// An item of a toolbar button's drop-down menu.
struct DropDownItem
{
    QString caption;
    QString key;
    QString screen;
    Right gate;
};

struct ShortcutButton
{
    int row;
    QString caption;
    QString screen;
    std::optional<Gate> gate; // none: always enabled
};

const QStringList &topMenus();
const QList<MenuCommand> &menuCommands();
const QList<ToolbarButton> &toolbarButtons();
const QList<int> &toolbarSeparators();
// The drop-down of the toolbar's "Pharmacy" button (refusal: "Permission not granted.").
const QList<DropDownItem> &pharmacyDropDown();
const QList<ShortcutButton> &shortcutButtons();

// Which top-level menus a user's rights enable ("Mian" and "Database" always).
bool menuEnabled(const QString &menu, const SectionRights &rights);
// Menu items enabled only by a right of their own (the others follow their menu).
std::optional<Right> itemEnablingRight(const QString &caption);
// Toolbar positions shown on the main screen for these rights.
bool toolbarPositionVisible(int position, const SectionRights &rights);

} // namespace vireo::navigation
