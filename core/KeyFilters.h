#pragma once

#include <QObject>

class QComboBox;
class QCoreApplication;
class QLineEdit;
class QPushButton;
class QWidget;

// Keyboard filters and the field behaviours every form shares.
namespace vireo {

// Each takes a typed character code and returns the code to keep; 0 discards the key.
int DigitsOnlyKey(int key); // Backspace, digits, Enter
int NumericKey(int key); // Backspace, digits, '.', Enter
int SafeTextKey(int key); // all but ' * & ; : " / ,
int SafeDateKey(int key); // all but ' * & ; : " ,

enum class KeyFilterKind { DigitsOnly, Numeric, SafeText, SafeDate };

// Drops the characters the filter discards as they are typed (pasted text too).
void installKeyFilter(QLineEdit *field, KeyFilterKind kind);

// Enter moves to the next field in the tab order.
void installEnterMovesNext(QWidget *field);
// Focus selects the whole text and turns the field light yellow; leaving turns it white.
void installFocusHighlight(QLineEdit *field);
// A drop-down whose value is chosen from its list only: typed characters are discarded, also
// while the list is open, instead of jumping to the entry they begin. Arrows, Space, Enter and
// the keys that open the list still choose.
void installNoTyping(QComboBox *list);
// Moves the focus to the next field after `field`, as Tab would.
void focusNextField(QWidget *field);

// Enter or Return on a focused command button presses it, as Space does, on every screen of
// the program: clerks move through a form with Enter and press the button they land on.
void installEnterPressesFocusedButton(QCoreApplication *app);

// A command button with its object name; Enter in a field never presses it by accident.
QPushButton *commandButton(QWidget *parent, const QString &objectName, const QString &caption);

// The light yellow of a field with the focus.
inline constexpr const char *FocusColour = "#FFFF80";

} // namespace vireo
