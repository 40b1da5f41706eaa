import QtQuick
import Pavonex

// The hinted move on the board: a glowing ring on the piece to move and on where it goes, at
// the cells of the grid (design units, y upwards from the grid's centre, as the cells are placed).
Repeater {
    id: marks
    property var mode: null
    property real gridWidth: 0
    property real gridHeight: 0
    model: mode ? mode.hintCells : []
    delegate: Rectangle {
        required property var modelData
        required property int index
        readonly property real edge: modelData ? modelData.size.width : 0
        objectName: index === 0 ? "hintFromMark" : "hintToMark"
        x: modelData ? marks.gridWidth / 2 + modelData.anchoredPosition.x - edge / 2 : 0
        y: modelData ? marks.gridHeight / 2 - modelData.anchoredPosition.y - edge / 2 : 0
        width: edge
        height: edge
        radius: edge / 2
        color: index === 0 ? "#3322c55e" : "#5522c55e"
        border.color: "#22c55e"
        border.width: Math.max(6, edge * 0.07)
        SequentialAnimation on opacity {
            loops: Animation.Infinite
            NumberAnimation { from: 1; to: 0.55; duration: 600 }
            NumberAnimation { from: 0.55; to: 1; duration: 600 }
        }
    }
}
