import QtQuick
import Pavonex
import "../platform/ui"

// One of the lobby's two game buttons: the piece, the game's name and a line under it.
Rectangle {
    id: game
    property var element: null
    property string title
    property string subtitle
    // The piece art shown on the button ("quanco/kingRed").
    property string piece
    property color accent
    // Window pixels per unit: the piece is rasterised at the size it is drawn, not at its size in
    // units (several times larger on a phone).
    property real pixelScale: 1
    objectName: element ? element.objectName : ""
    visible: element ? element.active : false
    width: 480
    height: 340
    radius: Theme.panelRadius
    scale: gameTap.pressed ? Theme.pressScale : 1
    gradient: Gradient {
        GradientStop { position: 0; color: Qt.lighter(game.accent, 1.25) }
        GradientStop { position: 1; color: Qt.darker(game.accent, 1.6) }
    }
    border.color: Theme.gold
    border.width: 5

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 34
        width: 150; height: 150; radius: 75
        color: Theme.paper
        border.color: game.accent
        border.width: 9
        Rectangle {
            anchors.centerIn: parent
            width: 116; height: 116; radius: 58
            color: "transparent"
            border.color: game.accent
            border.width: 3
        }
        Image {
            anchors.centerIn: parent
            width: 108; height: 108
            source: "qrc:/assets/" + game.piece + ".svg"
            sourceSize: Qt.size(Math.ceil(width * game.pixelScale), Math.ceil(height * game.pixelScale))
        }
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 188
        text: game.title
        color: Theme.textLight
        style: Text.Outline
        styleColor: "#2b1a0e"
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontTitle
        font.bold: true
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 284
        text: game.subtitle
        color: Theme.paperDeep
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
    }
    MouseArea {
        id: gameTap
        anchors.fill: parent
        onClicked: game.element.click()
    }
    PressKeys {
        name: "nút " + Theme.spokenLabel(game.title)
        cornerRadius: game.radius
        onPressed: game.element.click()
    }
}
