import QtQuick
import Pavonex

// A paper card with a title, a scrolling text and room for buttons under it.
Rectangle {
    id: card

    property string title: ""
    property string body: ""
    property bool bodyShown: true
    default property alias extra: header.data
    property alias footer: footerRow.data

    radius: Theme.panelRadius
    color: Theme.paper
    border.color: Theme.panelBorder
    border.width: Theme.panelBorderWidth

    Column {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        spacing: Theme.gap

        Text {
            width: parent.width
            text: card.title
            horizontalAlignment: Text.AlignHCenter
            color: Theme.red
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontTitle
            font.bold: true
        }
    }

    Flickable {
        id: scroller
        anchors.top: header.bottom
        anchors.bottom: footerRow.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.margin
        contentHeight: bodyText.implicitHeight
        clip: true
        visible: card.bodyShown

        Text {
            id: bodyText
            width: scroller.width
            text: card.body
            wrapMode: Text.Wrap
            color: Theme.textDark
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            lineHeight: 1.15
        }
    }

    Row {
        id: footerRow
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: Theme.margin
        spacing: Theme.gap
    }
}
