import QtQuick
import Pavonex

// A turning ring bound to a spinner element (RotateForever), over a scrim that takes the taps
// while a request is in flight.
Item {
    id: spinner
    property var element: null
    objectName: element ? element.objectName : ""
    visible: element ? element.active : false
    anchors.fill: parent
    MouseArea { anchors.fill: parent }
    Rectangle { anchors.fill: parent; color: "#60000000" }
    Item {
        anchors.centerIn: parent
        width: 140; height: 140
        // The model turns negative for clockwise; the view turns positive for clockwise.
        rotation: spinner.element ? -spinner.element.rotation : 0
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: 14
            border.color: Theme.gold
            opacity: 0.4
        }
        Rectangle {
            width: 34; height: 34; radius: 17
            color: Theme.cinnabar
            anchors.horizontalCenter: parent.horizontalCenter
            y: -10
        }
    }
}
