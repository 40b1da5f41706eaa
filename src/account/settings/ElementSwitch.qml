import QtQuick
import Pavonex

// A labelled on/off switch bound to a toggle element; a tap anywhere on the row presses it, and so
// do Enter and Space once Tab has reached it.
Item {
    id: row

    property var element: null
    property string label: ""
    readonly property bool on: element ? element.isOn : false

    objectName: element ? element.objectName : ""
    visible: element ? element.active : false
    implicitWidth: 820
    implicitHeight: 120
    activeFocusOnTab: visible
    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: on
    Accessible.focusable: true
    Accessible.onToggleAction: flip()
    Accessible.onPressAction: flip()
    function flip() { if (row.element) row.element.click() }
    Keys.onReturnPressed: flip()
    Keys.onEnterPressed: flip()
    Keys.onSpacePressed: flip()

    Rectangle {
        visible: row.activeFocus
        anchors.fill: parent
        anchors.margins: -Theme.focusRingGap
        radius: Theme.buttonRadius
        color: "transparent"
        border.color: Theme.focusRing
        border.width: Theme.focusRingWidth
    }

    Text {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        color: Theme.textLight
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontHeading
    }

    Rectangle {
        id: track
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 190
        height: 96
        radius: height / 2
        color: row.on ? Theme.jadeLight : Theme.buttonQuiet
        border.color: Theme.panelBorder
        border.width: Theme.panelBorderWidth

        Rectangle {
            width: 76
            height: 76
            radius: 38
            anchors.verticalCenter: parent.verticalCenter
            x: row.on ? parent.width - width - 10 : 10
            color: Theme.paper
            Behavior on x {
                NumberAnimation { duration: Theme.quick }
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            x: row.on ? 24 : parent.width - width - 24
            text: row.on ? "BẬT" : "TẮT"
            color: Theme.textLight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            font.bold: true
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: row.flip()
    }
}
