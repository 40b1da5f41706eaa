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

    // The origin of the last move.
    Image {
        objectName: "lastMove"
        anchors.fill: parent
        visible: cell.element ? cell.element.lastMove.active : false
        source: "qrc:/assets/marks/lastMove.svg"
        sourceSize: Qt.size(width, height)
    }

    // The piece whose moves are shown.
    Image {
        anchors.fill: parent
        visible: cell.element ? cell.element.gridState === 1 : false
        source: "qrc:/assets/marks/selected.svg"
        sourceSize: Qt.size(width, height)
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

    // The destination of the last move.
    Image {
        objectName: "highlight"
        anchors.fill: parent
        visible: cell.element ? cell.element.highlight.active : false
        source: "qrc:/assets/marks/highlight.svg"
        sourceSize: Qt.size(width, height)
    }

    // A legal destination.
    Image {
        objectName: "cursor"
        anchors.fill: parent
        visible: cell.element ? cell.element.cursor.active : false
        source: "qrc:/assets/marks/cursor.svg"
        sourceSize: Qt.size(width, height)
    }

    MouseArea {
        anchors.fill: parent
        onClicked: cell.element.click()
    }
}
