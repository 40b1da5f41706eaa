import QtQuick
import Pavonex

// The pieces a player captured: one small piece per entry, with a count badge from two on.
Item {
    id: tray

    property var element: null
    objectName: element ? element.objectName : ""

    Flow {
        anchors.fill: parent
        layoutDirection: Qt.RightToLeft
        spacing: 6
        Repeater {
            model: tray.element ? tray.element.items : null
            delegate: Item {
                required property var element
                objectName: element ? element.objectName : ""
                width: 72
                height: 72
                PieceView {
                    anchors.fill: parent
                    path: parent.element ? parent.element.image.source : ""
                    opacity: parent.element ? parent.element.image.opacity : 1
                }
                Rectangle {
                    objectName: "bgNumber"
                    visible: parent.element ? parent.element.bgNumber.active : false
                    anchors.right: parent.right
                    anchors.top: parent.top
                    width: 36
                    height: 36
                    radius: 18
                    color: Theme.cinnabar
                    border.color: Theme.paper
                    border.width: 3
                    Text {
                        objectName: "number"
                        anchors.centerIn: parent
                        text: parent.parent.element ? parent.parent.element.number.text : ""
                        color: Theme.buttonText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontAtLeast(24)
                        font.bold: true
                    }
                }
            }
        }
    }
}
