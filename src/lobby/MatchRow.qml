import QtQuick
import Pavonex
import "../platform/ui"

// One highlighted running match: the game's piece, the two players, the game and stake level,
// and the watch button.
Rectangle {
    id: row
    required property var element
    objectName: element ? element.objectName : ""
    height: 176
    radius: 24
    color: rowTap.pressed ? "#40f6e7c8" : "#22f6e7c8"
    border.color: "#44c9a46a"
    border.width: 2
    scale: rowTap.pressed ? Theme.pressScale : 1

    Rectangle {
        id: kind
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        width: 96; height: 96; radius: 48
        color: row.element && row.element.gameType === 0 ? Theme.jade : Theme.red
        border.color: Theme.gold
        border.width: 4
        Text {
            anchors.centerIn: parent
            text: row.element && row.element.gameType === 0 ? "?" : "帥"
            color: Theme.paper
            font.pixelSize: 46
            font.bold: true
        }
    }
    Column {
        anchors.left: kind.right
        anchors.leftMargin: 24
        anchors.right: watch.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text {
            objectName: "playerText"
            width: parent.width
            text: row.element ? row.element.playerText.text : ""
            color: Theme.textLight
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            font.bold: true
        }
        Row {
            spacing: 24
            Text {
                objectName: "chessTypeText"
                text: row.element ? row.element.chessTypeText.text : ""
                color: Theme.paperDeep
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption - 4
            }
            Text {
                objectName: "rankText"
                text: row.element ? row.element.rankText.text : ""
                color: Theme.gold
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption - 4
            }
        }
    }
    Rectangle {
        id: watch
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        width: 130; height: 76; radius: 38
        color: Theme.cinnabar
        Text {
            anchors.centerIn: parent
            text: "XEM"
            color: Theme.buttonText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            font.bold: true
        }
    }
    MouseArea {
        id: rowTap
        anchors.fill: parent
        onClicked: row.element.click()
    }
}
