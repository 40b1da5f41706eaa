/*
 * Turns a JSON request into a list of key strokes, plays them into the window, and reports where
 * the focus lies. Parsing comes first and does not touch the window, so a request refused halfway
 * has typed nothing. Playing the list hands each event straight to the window, which passes it on
 * to whichever item holds the focus at that moment. The focus report only reads the window and the
 * element tree it is given.
 */
#include "app/automation/Keyboard.h"

#include "app/automation/ElementTree.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QKeyEvent>
#include <QMetaEnum>
#include <QQuickItem>
#include <QQuickWindow>

namespace pavonex::app::automation {

namespace {

// The text is what the key event carries besides its code; it is empty for keys that produce no
// character, such as the arrows.
struct NamedKey
{
    const char *name;
    Qt::Key key;
    const char *text;
};

constexpr NamedKey kNamedKeys[] = {
    {"Tab", Qt::Key_Tab, "\t"},
    {"Backtab", Qt::Key_Backtab, ""},
    {"Enter", Qt::Key_Return, "\r"},
    {"Return", Qt::Key_Return, "\r"},
    {"Space", Qt::Key_Space, " "},
    {"Escape", Qt::Key_Escape, "\x1b"},
    {"Backspace", Qt::Key_Backspace, "\b"},
    {"Delete", Qt::Key_Delete, ""},
    {"Left", Qt::Key_Left, ""},
    {"Right", Qt::Key_Right, ""},
    {"Up", Qt::Key_Up, ""},
    {"Down", Qt::Key_Down, ""},
    {"Home", Qt::Key_Home, ""},
    {"End", Qt::Key_End, ""},
    {"PageUp", Qt::Key_PageUp, ""},
    {"PageDown", Qt::Key_PageDown, ""},
};

struct NamedModifier
{
    const char *name;
    Qt::KeyboardModifier modifier;
};

constexpr NamedModifier kModifiers[] = {
    {"Shift", Qt::ShiftModifier}, {"Control", Qt::ControlModifier}, {"Ctrl", Qt::ControlModifier},
    {"Alt", Qt::AltModifier},     {"Meta", Qt::MetaModifier},
};

// Letters share one key code for both cases: 'a' and 'A' both give 0x41, and 'A' adds Shift. A
// character whose upper case lies outside ASCII, such as 'é', gets Key_unknown and is carried by
// the text alone.
KeyPress typed(QChar c)
{
    KeyPress press;
    press.text = QString(c);
    const QChar upper = c.toUpper();
    press.key = upper.unicode() < 0x80 ? upper.unicode() : Qt::Key_unknown;
    if (c.isUpper())
        press.modifiers = Qt::ShiftModifier;
    return press;
}

} // namespace

QList<KeyPress> keyPressesOf(const QJsonObject &request, QString *error)
{
    QList<KeyPress> out;
    const QJsonValue text = request.value(QStringLiteral("text"));
    const QJsonValue key = request.value(QStringLiteral("key"));
    if (!text.isUndefined() && !text.isString()) {
        *error = QStringLiteral("text must be a string");
        return {};
    }
    // An absent text converts to an empty string, so this adds nothing.
    for (const QChar c : text.toString())
        out << typed(c);

    // These apply to the named key only; the typed text above keeps just the Shift of its
    // capitals.
    int modifiers = 0;
    for (const QJsonValue &name : request.value(QStringLiteral("modifiers")).toArray()) {
        bool known = false;
        for (const NamedModifier &m : kModifiers)
            if (name.toString().compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0) {
                modifiers |= m.modifier;
                known = true;
            }
        if (!known) {
            *error = QStringLiteral("no modifier ") + name.toString();
            return {};
        }
    }
    if (key.isString()) {
        const QString name = key.toString();
        KeyPress press;
        for (const NamedKey &named : kNamedKeys)
            if (name.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0) {
                press.key = named.key;
                press.text = QString::fromLatin1(named.text);
            }
        // Key 0 means the table had no match; a single character is then typed as itself, so "a"
        // works as a key name.
        if (!press.key && name.size() == 1)
            press = typed(name.at(0));
        if (!press.key) {
            *error = QStringLiteral("no key ") + name;
            return {};
        }
        // Merged rather than assigned, so "A" with Control keeps its own Shift.
        press.modifiers |= modifiers;
        // Shift with Tab is the key Qt calls Backtab: the focus goes back.
        if (press.key == Qt::Key_Tab && (press.modifiers & Qt::ShiftModifier))
            press.key = Qt::Key_Backtab;
        out << press;
    } else if (!key.isUndefined()) {
        *error = QStringLiteral("key must be a key's name");
        return {};
    }
    // An empty text with no key ends here too.
    if (out.isEmpty())
        *error = QStringLiteral("key needs a key or a text");
    return out;
}

void sendKeys(QQuickWindow *window, const QList<KeyPress> &presses)
{
    // Keys go to the window that has the keyboard.
    if (!window->isActive())
        window->requestActivate();
    for (const KeyPress &press : presses) {
        const auto modifiers = Qt::KeyboardModifiers(press.modifiers);
        QKeyEvent down(QEvent::KeyPress, press.key, modifiers, press.text);
        // sendEvent returns only once the event is handled, so a Tab has moved the focus before
        // the next key is delivered.
        QCoreApplication::sendEvent(window, &down);
        QKeyEvent up(QEvent::KeyRelease, press.key, modifiers, press.text);
        QCoreApplication::sendEvent(window, &up);
    }
}

QJsonObject focusOf(QQuickWindow *window, const ElementTree &tree)
{
    QQuickItem *item = window->activeFocusItem();
    // With no item focused, the content item can hold the focus itself; both cases give an empty
    // object.
    if (!item || item == window->contentItem())
        return {};
    QJsonObject out;
    if (const Node *node = tree.nodeOf(item))
        out.insert(QStringLiteral("path"), node->path);
    if (QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(item)) {
        out.insert(QStringLiteral("name"), accessible->text(QAccessible::Name));
        const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
        out.insert(QStringLiteral("role"), QString::fromLatin1(roles.valueToKey(accessible->role())));
    }
    return out;
}

} // namespace pavonex::app::automation
