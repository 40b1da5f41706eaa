import QtQuick
import Pavonex

// The keyboard's way into a control drawn by hand (a lobby tile, a row, a bar button): put one
// inside it. Tab reaches it, Enter or Space press it as a tap would, a gold ring shows it has the
// keyboard, and a screen reader reads it as a button with its name.
Item {
    id: keys

    // How a screen reader names the control ("nút Cờ tướng").
    property string name: ""
    property real cornerRadius: 0
    signal pressed

    anchors.fill: parent
    activeFocusOnTab: parent ? parent.visible && parent.enabled : false
    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.focusable: true
    Accessible.onPressAction: pressed()

    Keys.onReturnPressed: pressed()
    Keys.onEnterPressed: pressed()
    Keys.onSpacePressed: pressed()

    FocusRing {
        visible: keys.activeFocus
        cornerRadius: keys.cornerRadius
    }
}
