import QtQuick
import Pavonex

// The dark lacquered card the account panels sit on: a title and a column of content.
Rectangle {
    id: card

    property string title: ""
    default property alias content: column.data

    width: Math.min(parent ? parent.width - 2 * Theme.margin : 960, 960)
    height: column.implicitHeight + heading.implicitHeight + 3 * Theme.margin + Theme.gap
    radius: Theme.panelRadius
    color: Theme.panel
    border.color: Theme.panelBorder
    border.width: Theme.panelBorderWidth

    Text {
        id: heading
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: Theme.margin
        text: card.title
        color: Theme.gold
        style: Text.Outline
        styleColor: Theme.textDark
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontTitle
        font.bold: true
    }

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: heading.bottom
        anchors.topMargin: Theme.margin
        width: card.width - 2 * Theme.margin - 40
        spacing: Theme.gap + 8
    }
}
