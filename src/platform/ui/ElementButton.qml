import QtQuick
import Pavonex

// A press target bound to a button element, in the theme's one button style: shown while the
// element is active, dimmed while it is not interactable, shrunk and darkened while pressed (the
// press feedback), and a tap calls element.click(). Named after the element, so view tests and
// the automation surface find it by objectName. Tab reaches it, Enter or Space presses it (a gold
// ring shows which has the keyboard), and a screen reader reads it as "nút" and its label.
Rectangle {
    id: button

    property var element: null
    property alias label: caption.text
    property alias labelSize: caption.font.pixelSize
    property color labelColor: Theme.buttonText
    // The caption's own width, for buttons sized tighter than the usual.
    readonly property real labelWidth: caption.implicitWidth
    property color fillColor: Theme.buttonPrimary
    readonly property bool pressed: tap.pressed
    // How a screen reader names the button: "nút Cầu hoà" for the label "CẦU HOÀ".
    property string accessibleName: "nút " + Theme.spokenLabel(label)

    objectName: element ? element.objectName : ""
    visible: element ? element.active : false
    opacity: element && element.interactable ? 1 : 0.5
    implicitWidth: Math.max(260, caption.implicitWidth + 96)
    implicitHeight: Theme.buttonHeight
    radius: Theme.buttonRadius
    color: tap.pressed ? Qt.darker(fillColor, Theme.pressDarken) : fillColor
    border.color: Qt.darker(fillColor, 1.6)
    border.width: Theme.buttonBorder
    scale: tap.pressed ? Theme.pressScale : 1
    activeFocusOnTab: visible && enabled
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.focusable: true
    Accessible.onPressAction: press()

    function press() {
        if (element && element.interactable)
            element.click()
    }
    Keys.onReturnPressed: press()
    Keys.onEnterPressed: press()
    Keys.onSpacePressed: press()

    FocusRing {
        visible: button.activeFocus
        cornerRadius: button.radius
    }

    Behavior on scale {
        NumberAnimation { duration: Theme.quick; easing.type: Easing.OutQuad }
    }

    // A lighter upper half: the lacquer's shine.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: button.border.width
        height: (parent.height - 2 * button.border.width) / 2
        radius: Math.max(0, button.radius - button.border.width)
        color: "#22ffffff"
    }

    Text {
        id: caption
        anchors.centerIn: parent
        // A small round button keeps less of a margin than a wide one.
        width: Math.min(implicitWidth, button.width - Math.min(32, button.width * 0.2))
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        color: button.labelColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBody
        font.bold: true
    }

    MouseArea {
        id: tap
        anchors.fill: parent
        enabled: button.element ? button.element.interactable : false
        onClicked: button.element.click()
    }
}
