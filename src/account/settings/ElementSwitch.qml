import QtQuick
import Pavonex

// A labelled on/off switch bound to a toggle element; a tap anywhere on the row presses it.
Item {
    id: row

    property var element: null
    property string label: ""
    readonly property bool on: element ? element.isOn : false

    objectName: element ? element.objectName : ""
    visible: element ? element.active : false
    implicitWidth: 820
    implicitHeight: 120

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
        onClicked: if (row.element) row.element.click()
    }
}
