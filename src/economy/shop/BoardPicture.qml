import QtQuick
import Pavonex

// A board theme's picture ("boards/N" -> qrc:/assets/boards/N.svg); until the art is there, a small
// drawn board in the theme's own tint so the rows still tell the themes apart.
Item {
    id: picture

    property string source: ""
    readonly property int theme: {
        const n = parseInt(source.replace("boards/", ""))
        return isNaN(n) ? 1 : n
    }
    readonly property var tints: ["#d9a566", "#c9c2b8", "#8fb17a", "#e0b84a", "#7fa6c9",
                                  "#d99aa0", "#b9a6d6", "#4b5474", "#c4563f"]

    Image {
        id: art
        anchors.fill: parent
        sourceSize: Qt.size(width, height)
        source: picture.source !== "" && sourceSize.width > 0 && sourceSize.height > 0
                ? "qrc:/assets/" + picture.source + ".svg" : ""
        fillMode: Image.PreserveAspectFit
        asynchronous: false
    }

    Rectangle {
        visible: art.status !== Image.Ready
        anchors.centerIn: parent
        width: Math.min(parent.width, parent.height * 0.9)
        height: width / 0.9
        radius: 12
        color: picture.tints[(picture.theme - 1 + 9) % 9]
        border.color: Qt.darker(color, 1.8)
        border.width: 6

        // The grid of a board: nine files, ten ranks, the river in the middle.
        Repeater {
            model: 9
            Rectangle {
                x: parent.width * (0.1 + index * 0.1) - 1
                y: parent.height * 0.08
                width: 2
                height: parent.height * 0.84
                color: Qt.darker(parent.color, 2.2)
                opacity: 0.6
            }
        }
        Repeater {
            model: 10
            Rectangle {
                x: parent.width * 0.1
                y: parent.height * (0.08 + index * 0.84 / 9) - 1
                width: parent.width * 0.8
                height: 2
                color: Qt.darker(parent.color, 2.2)
                opacity: 0.6
            }
        }
        Text {
            anchors.centerIn: parent
            text: picture.theme
            color: Qt.darker(parent.color, 2.6)
            font.family: Theme.fontFamily
            font.pixelSize: parent.height * 0.28
            font.bold: true
        }
    }
}
