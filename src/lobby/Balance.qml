import QtQuick
import Pavonex
import "../platform/ui"

// One balance of the user info bar: the coin, the number, the add button and the floating change.
Item {
    id: balance
    property var valueElement: null
    property var addedElement: null
    property var addButton: null
    property bool gem: false
    width: 360
    height: 70

    Rectangle {
        anchors.fill: parent
        radius: 35
        color: "#66000000"
        border.color: "#55c9a46a"
        border.width: 2
    }
    CoinIcon {
        id: coinIcon
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        gem: balance.gem
    }
    Text {
        objectName: balance.valueElement ? balance.valueElement.objectName : ""
        property var element: balance.valueElement
        anchors.left: coinIcon.right
        anchors.leftMargin: 14
        anchors.right: plus.left
        anchors.verticalCenter: parent.verticalCenter
        text: element ? element.text : ""
        color: Theme.textLight
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSmall
        font.bold: true
        elide: Text.ElideRight
    }
    ElementButton {
        id: plus
        element: balance.addButton
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 58; height: 58; radius: 29
        implicitWidth: 58
        label: "+"
        labelSize: 44
        fillColor: Theme.jadeLight
    }
    // The floating change: rises from the balance and fades.
    Text {
        objectName: balance.addedElement ? balance.addedElement.objectName : ""
        property var element: balance.addedElement
        visible: element ? element.active : false
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height - 10 - (element ? element.position.y : 0)
        text: element ? element.text : ""
        color: element && element.text.charAt(0) === "-" ? Theme.negative : Theme.positive
        opacity: element ? element.opacity : 0
        style: Text.Outline
        styleColor: "#2b1a0e"
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBody
        font.bold: true
        z: 5
    }
}
