/*
 * Limits what can be typed into fields and adds shared Enter, focus and drop-down behaviour to
 * forms. The key functions judge one character code at a time; a validator applies them to the
 * whole text of a line edit, so typing and pasting meet the same rule. The other behaviours are
 * event filters that return true to swallow a key and false to let the widget handle it. Each
 * install function makes the widget or application it serves the parent of the new object, which
 * ties their lifetimes together.
 */
#include "KeyFilters.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QValidator>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// Character codes, not Qt::Key values, because the filters receive characters of text.
constexpr int kBackspace = 8;
constexpr int kEnter = 13;

// Accepts ASCII digits only; QChar::isDigit would also let in the digits of other scripts.
bool isDigit(int key)
{
    return key >= '0' && key <= '9';
}

int filterKey(KeyFilterKind kind, int key)
{
    switch (kind) {
    case KeyFilterKind::DigitsOnly:
        return DigitsOnlyKey(key);
    case KeyFilterKind::Numeric:
        return NumericKey(key);
    case KeyFilterKind::SafeText:
        return SafeTextKey(key);
    case KeyFilterKind::SafeDate:
        return SafeDateKey(key);
    }
    return key;
}

// Refuses any text holding a character the filter discards, so pasting obeys it too.
class FilterValidator : public QValidator
{
public:
    FilterValidator(KeyFilterKind kind, QObject *parent)
        : QValidator(parent)
        , m_kind(kind)
    { }

    // QLineEdit drops an edit whose result is Invalid, so one refused character rejects a whole
    // paste: "12a" leaves a DigitsOnly field unchanged. Characters are judged singly, not the form
    // of the number, so "1.2.3" is Acceptable for Numeric, as is empty text.
    State validate(QString &input, int &) const override
    {
        for (QChar c : std::as_const(input)) {
            if (filterKey(m_kind, c.unicode()) == 0)
                return Invalid;
        }
        return Acceptable;
    }

private:
    KeyFilterKind m_kind;
};

class EnterMovesNext : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                focusNextField(static_cast<QWidget *>(watched));
                // Swallowed so that Enter does not also reach the field or a dialog's default
                // button.
                return true;
            }
        }
        return false;
    }
};

class EnterPressesFocusedButton : public QObject
{
public:
    using QObject::QObject;

protected:
    // Installed on the application, this sees events for all kinds of objects, so the cheap tests
    // come first and the cast decides whether the target is a button.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *press = static_cast<QKeyEvent *>(event);
        if (press->key() != Qt::Key_Return && press->key() != Qt::Key_Enter)
            return false;
        // Enter on the number pad carries KeypadModifier, which is ignored here; Ctrl, Alt or
        // Shift with Enter is left alone.
        if ((press->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *button = qobject_cast<QPushButton *>(watched);
        // A default or auto-default button answers Enter itself.
        if (!button || !button->hasFocus() || !button->isEnabled() || button->autoDefault() ||
            button->isDefault())
            return false;
        button->click();
        return true;
    }
};

class FocusHighlight : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *field = static_cast<QLineEdit *>(watched);
        if (event->type() == QEvent::FocusIn) {
            paint(field, QColor(QLatin1StringView(FocusColour)));
            // Select after the click that gave the focus has placed the cursor.
            QTimer::singleShot(0, field, [field] { field->selectAll(); });
        } else if (event->type() == QEvent::FocusOut) {
            paint(field, Qt::white);
        }
        // The event passes on, since the line edit still needs it for its cursor and selection.
        return false;
    }

private:
    static void paint(QLineEdit *field, const QColor &colour)
    {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, colour);
        field->setPalette(palette);
    }
};

class NoTyping : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Shortcuts pass. Arrow keys pass because they have no text, and Enter because its text is
        // a control character.
        const bool command =
            key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        return !command && key->key() != Qt::Key_Space && !text.isEmpty() && text.front().isPrint();
    }
};

} // namespace

int DigitsOnlyKey(int key)
{
    return (key == kBackspace || key == kEnter || isDigit(key)) ? key : 0;
}

int NumericKey(int key)
{
    return (key == kBackspace || key == kEnter || key == '.' || isDigit(key)) ? key : 0;
}

int SafeTextKey(int key)
{
    switch (key) {
    case '\'':
    case '*':
    case '&':
    case ';':
    case ':':
    case '"':
    case '/':
    case ',':
        return 0;
    default:
        return key;
    }
}

// Puts back only the slash: "12/05/2024" passes here but not in SafeTextKey, while "10:30" fails
// in both.
int SafeDateKey(int key)
{
    return key == '/' ? key : SafeTextKey(key);
}

void installKeyFilter(QLineEdit *field, KeyFilterKind kind)
{
    field->setValidator(new FilterValidator(kind, field));
}

void installEnterMovesNext(QWidget *field)
{
    field->installEventFilter(new EnterMovesNext(field));
}

void installEnterPressesFocusedButton(QCoreApplication *app)
{
    app->installEventFilter(new EnterPressesFocusedButton(app));
}

void installFocusHighlight(QLineEdit *field)
{
    field->installEventFilter(new FocusHighlight(field));
}

void installNoTyping(QComboBox *list)
{
    auto *filter = new NoTyping(list);
    list->installEventFilter(filter);
    // The open list receives keys through its own view, so the filter must sit there too; a view
    // set later would need it again.
    list->view()->installEventFilter(filter);
}

QPushButton *commandButton(QWidget *parent, const QString &objectName, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    // Keeps a dialog from pressing the button when Enter is typed in a field, and lets
    // EnterPressesFocusedButton handle it, which skips auto-default buttons.
    button->setAutoDefault(false);
    return button;
}

void focusNextField(QWidget *field)
{
    QWidget *next = field->nextInFocusChain();
    // The focus chain is a ring, so reaching the starting field again means no other field
    // qualifies and the focus stays put.
    while (next && next != field &&
        (!(next->focusPolicy() & Qt::TabFocus) || !next->isEnabled() ||
            !next->isVisibleTo(field->window())))
        next = next->nextInFocusChain();
    if (next && next != field)
        next->setFocus(Qt::TabFocusReason);
}

} // namespace vireo
