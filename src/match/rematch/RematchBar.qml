import QtQuick
import Pavonex

// The rematch on the result panel: the offer button, the opponent's question with its two
// answers, and the line that says what became of an offer, with a spinner while one waits. Items
// given to the bar stand in the buttons' row beside them (the card's own buttons), so the row is
// there even where the server offers no rematch.
Column {
    id: bar

    property var offer: null
    default property alias besideOffer: offerButtons.data

    objectName: offer ? offer.objectName : ""
    spacing: Theme.gap

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 20
        visible: line.text !== "" && (bar.offer ? bar.offer.active : false)

        // Turns while an offer or an answer waits.
        Item {
            id: spinner
            objectName: "waiting"
            property var element: bar.offer ? bar.offer.waiting : null
            visible: element ? element.active : false
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 48
            // The model turns negative for clockwise; the view turns positive for clockwise.
            rotation: element ? -element.rotation : 0
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "transparent"
                border.width: 7
                border.color: Theme.paperLine
            }
            Rectangle {
                width: 14; height: 14; radius: 7
                color: Theme.cinnabar
                anchors.horizontalCenter: parent.horizontalCenter
                y: -3
            }
        }
        Text {
            id: line
            objectName: "status"
            width: Math.min(implicitWidth, bar.width - (spinner.visible ? spinner.width + 20 : 0))
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Theme.keepNames(bar.offer ? bar.offer.status.text : "")
            color: Theme.textDark
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            font.bold: true
        }
    }
    Row {
        id: offerButtons
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 40
        ElementButton {
            element: bar.offer ? bar.offer.btnRematch : null
            label: "TÁI ĐẤU"
            fillColor: Theme.buttonSecondary
        }
        ElementButton {
            element: bar.offer ? bar.offer.btnAcceptRematch : null
            label: "ĐỒNG Ý"
            fillColor: Theme.buttonSecondary
        }
        ElementButton {
            element: bar.offer ? bar.offer.btnRefuseRematch : null
            label: "TỪ CHỐI"
            fillColor: Theme.buttonQuiet
        }
    }
}
