import QtQuick
import Pavonex

// One cell of the board, placed from its element (design units, y upwards from the grid's
// centre): the three marks and the piece. A tap anywhere on the cell is the cell's tap.
Item {
    id: cell

    required property var element
    property real gridWidth: 0
    property real gridHeight: 0
    readonly property real edge: element ? element.size.width : 0
    readonly property bool moving: element && element.chessItem
                                   && (element.chessItem.anchoredPosition.x !== 0 || element.chessItem.anchoredPosition.y !== 0)

    objectName: element ? element.objectName : ""
    width: edge
    height: edge
    x: element ? gridWidth / 2 + element.anchoredPosition.x - edge / 2 : 0
    y: element ? gridHeight / 2 - element.anchoredPosition.y - edge / 2 : 0
    z: moving ? 10 : (element && element.gridState === 1 ? 5 : 0)
    scale: element ? element.scale : 1

    // The origin of the last move: a soft square with corner marks.
    Item {
        objectName: "lastMove"
        anchors.fill: parent
        visible: cell.element ? cell.element.lastMove.active : false
        Rectangle {
            anchors.centerIn: parent
            width: parent.width * 0.5
            height: width
            radius: width / 2
            color: "#00000000"
            border.color: "#c0f5c542"
            border.width: 6
        }
    }

    Item {
        id: piece
        objectName: "chessItem"
        visible: cell.element ? cell.element.chessItem.active : false
        width: cell.element ? cell.element.chessItem.chess.size.width : 0
        height: width
        x: (cell.width - width) / 2 + (cell.element ? cell.element.chessItem.anchoredPosition.x : 0)
        y: (cell.height - height) / 2 - (cell.element ? cell.element.chessItem.anchoredPosition.y : 0)

        PieceView {
            anchors.fill: parent
            path: cell.element ? cell.element.chessItem.chess.source : ""
        }
    }

    // The destination of the last move: a gold ring around the piece.
    Rectangle {
        objectName: "highlight"
        anchors.centerIn: parent
        width: parent.width * 0.98
        height: width
        radius: width / 2
        visible: cell.element ? cell.element.highlight.active : false
        color: "#00000000"
        border.color: Theme.gold
        border.width: 7
    }

    // A legal destination: a jade dot, or a ring around a piece that can be taken.
    Rectangle {
        objectName: "cursor"
        anchors.centerIn: parent
        readonly property bool onPiece: piece.visible
        width: onPiece ? parent.width * 0.98 : parent.width * 0.3
        height: width
        radius: width / 2
        visible: cell.element ? cell.element.cursor.active : false
        color: onPiece ? "#00000000" : "#d04f8a5b"
        border.color: onPiece ? Theme.positive : "#ffffff"
        border.width: onPiece ? 9 : 3
    }

    MouseArea {
        anchors.fill: parent
        onClicked: cell.element.click()
    }
}
