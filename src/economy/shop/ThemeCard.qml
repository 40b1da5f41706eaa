import QtQuick
import Pavonex

// One board theme: its picture (a press puts it in the focus display), its name, and the rent
// button with the 3-day price, the choose button or the chosen mark.
Rectangle {
    id: card

    property var row: null

    objectName: row ? row.objectName : ""
    property var element: row
    height: width * 1.55
    radius: Theme.buttonRadius
    color: Theme.paper
    border.color: row && row.chosenMark.active ? Theme.gold : Theme.paperLine
    border.width: row && row.chosenMark.active ? 8 : 3

    BoardPicture {
        id: thumb
        anchors.top: parent.top
        anchors.topMargin: Theme.gap
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 2 * Theme.gap
        height: width * 0.8
        source: card.row ? card.row.picture.source : ""
        MouseArea {
            objectName: "btnTable"
            property var element: card.row ? card.row.btnTable : null
            anchors.fill: parent
            onClicked: if (element) element.click()
        }
    }

    Text {
        id: name
        objectName: "nameString"
        property var element: card.row ? card.row.nameString : null
        anchors.top: thumb.bottom
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 16
        horizontalAlignment: Text.AlignHCenter
        text: element ? element.text : ""
        color: Theme.textDark
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Theme.fontCaption
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSmall
        font.bold: true
    }

    Item {
        anchors.top: name.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.gap / 2

        ElementButton {
            element: card.row ? card.row.btnBuy : null
            anchors.centerIn: parent
            implicitWidth: parent.width
            implicitHeight: Math.min(Theme.buttonHeight, parent.height)
            labelSize: Theme.fontSmall
            // The rent button carries the 3-day price; the rent panel offers the longer ones.
            label: (card.row ? card.row.priceText.text : "") + " HC"
        }
        ElementButton {
            element: card.row ? card.row.btnChoose : null
            anchors.centerIn: parent
            implicitWidth: parent.width
            implicitHeight: Math.min(Theme.buttonHeight, parent.height)
            labelSize: Theme.fontSmall
            label: "CHỌN"
            fillColor: Theme.buttonSecondary
        }
        Rectangle {
            objectName: "chosenMark"
            property var element: card.row ? card.row.chosenMark : null
            visible: element ? element.active : false
            anchors.centerIn: parent
            width: parent.width
            height: Math.min(Theme.buttonHeight, parent.height)
            radius: Theme.buttonRadius
            color: Theme.gold
            Text {
                objectName: "chosenText"
                anchors.centerIn: parent
                // Within the card however narrow: the mark runs as wide as the rent button.
                width: parent.width - Theme.gap
                horizontalAlignment: Text.AlignHCenter
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Theme.leastFont
                text: "✓ ĐANG DÙNG"
                color: Theme.textDark
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                font.bold: true
            }
        }
    }
}
