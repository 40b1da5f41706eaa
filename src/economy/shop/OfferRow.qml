import QtQuick
import Pavonex

// One partner-point offer: the points, the base gold struck through, the gold with bonus, and the
// exchange button.
Rectangle {
    id: offer

    property var row: null

    objectName: row ? row.objectName : ""
    property var element: row
    height: 150
    radius: Theme.buttonRadius
    color: Theme.paper
    border.color: Theme.paperLine
    border.width: 3

    Text {
        id: points
        anchors.left: parent.left
        anchors.leftMargin: Theme.margin
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * 0.3
        objectName: "xpointText"
        property var element: offer.row ? offer.row.xpointText : null
        text: element ? element.text : ""
        color: Theme.jade
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Theme.fontCaption
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBody
        font.bold: true
    }

    // A gap after the points: a long figure fitted to its box must not run into the gold.
    Column {
        anchors.left: points.right
        anchors.leftMargin: Theme.gap
        anchors.right: pay.left
        anchors.rightMargin: Theme.gap
        anchors.verticalCenter: parent.verticalCenter
        Item {
            width: parent.width
            height: base.height
            visible: offer.row ? offer.row.goldText.active : false
            Text {
                id: base
                objectName: "goldText"
                property var element: offer.row ? offer.row.goldText : null
                text: element ? element.text : ""
                color: Theme.textDarkMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
            }
            // The strike line over the base amount.
            Text {
                objectName: "strikeText"
                property var element: offer.row ? offer.row.strikeText : null
                anchors.verticalCenter: base.verticalCenter
                width: base.width
                clip: true
                text: element ? element.text : ""
                color: Theme.red
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                font.letterSpacing: -3
                // A line through the old price, as long as the price whatever the type's floor.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
            }
        }
        Text {
            objectName: "totalText"
            property var element: offer.row ? offer.row.totalText : null
            width: parent.width
            text: element ? element.text : ""
            color: Theme.textDark
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Theme.fontSmall
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontHeading
            font.bold: true
        }
    }

    ElementButton {
        id: pay
        element: offer.row ? offer.row.btnPay : null
        anchors.right: parent.right
        anchors.rightMargin: Theme.gap
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 200
        label: "ĐỔI"
    }
}
