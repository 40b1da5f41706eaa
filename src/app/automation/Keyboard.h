#pragma once

// The automation surface's keyboard: named keys and typed text sent to the window as real key
// presses and releases, delivered to the item with the keyboard focus as a keyboard's would be
// (Tab moves the focus, Enter presses a button, the arrows move the board's cursor). And what has
// the focus afterwards, as a screen reader names it.

#include <QJsonObject>
#include <QString>

class QQuickWindow;

namespace pavonex::app::automation {

class ElementTree;

struct KeyPress
{
    int key = 0;
    int modifiers = 0; // Qt::KeyboardModifiers
    QString text;
};

// {"key": "Tab"|"Enter"|"Left"|..., "modifiers": ["Shift", ...]} or {"text": "P2-5"} (each
// character typed), or both (the text first, then the key). Empty with the reason in error when
// the request names no key or an unknown one.
QList<KeyPress> keyPressesOf(const QJsonObject &request, QString *error);

// Presses and releases each key in turn on the window.
void sendKeys(QQuickWindow *window, const QList<KeyPress> &presses);

// The item with the keyboard focus: its path in the tree (or its nearest named ancestor's), and
// the accessible role and name a screen reader is given for it.
QJsonObject focusOf(QQuickWindow *window, const ElementTree &tree);

} // namespace pavonex::app::automation
