import QtQuick
import Pavonex
import "../platform/ui"

// One highlighted running match: the game's piece, the two players, the game and stake level,
// and the watch button.
Rectangle {
    id: row
    required property var element
    objectName: element ? element.objectName : ""
    height: Math.max(176, texts.implicitHeight + 40)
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
        Image {
            anchors.centerIn: parent
            width: 80; height: 80
            source: "qrc:/assets/quanco/" + (row.element && row.element.gameType === 0 ? "do-8" : "kingRed") + ".svg"
            sourceSize: Qt.size(width, height)
        }
    }
    Column {
        id: texts
        anchors.left: kind.right
        anchors.leftMargin: 24
        anchors.right: watch.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text {
            objectName: "playerText"
            width: parent.width
            text: Theme.keepNames(row.element ? row.element.playerText.text : "")
            color: Theme.textLight
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            font.bold: true
        }
        // The game and the level each stay whole, the level under the game when both do not fit.
        Flow {
            width: parent.width
            spacing: 24
            Text {
                objectName: "chessTypeText"
                text: Theme.keepNames(row.element ? row.element.chessTypeText.text : "")
                color: Theme.paperDeep
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
            }
            Text {
                objectName: "rankText"
                text: Theme.keepNames(row.element ? row.element.rankText.text : "")
                color: Theme.gold
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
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
