import QtQuick
import Pavonex

// One cell of the board, placed from its element (design units, y upwards from the grid's
// centre): the three marks and the piece. A tap anywhere on the cell is the cell's tap; the
// board takes it for all of its cells (BoardView).
Item {
    id: cell

    required property var element
    // Its place in the grid's cells, row by row from the top (the board finds a tap's
    // neighbours by it).
    required property int index
    // Names the cell for a screen reader (the screen's board cursor).
    property var describer: null
    property real gridWidth: 0
    property real gridHeight: 0
    // Window pixels per design unit, once the board's layout has settled (0 before).
    property real pixelScale: 0
    readonly property real edge: element ? element.size.width : 0
    // The cell's edge in window pixels, raised (the selected piece) or not: every cell at rest
    // has the same, so each picture is one decode shared by all the cells that show it. The
    // pictures are drawn pixel for pixel (not filtered), as sharp as the art is at that size.
    readonly property int pixels: Math.round(edge * pixelScale * scale)
    readonly property bool moving: element && element.chessItem
                                   && (element.chessItem.anchoredPosition.x !== 0 || element.chessItem.anchoredPosition.y !== 0)

    objectName: element ? element.objectName : ""
    width: edge
    height: edge
    x: element ? gridWidth / 2 + element.anchoredPosition.x - edge / 2 : 0
    y: element ? gridHeight / 2 - element.anchoredPosition.y - edge / 2 : 0
    z: moving ? 10 : (element && element.gridState === 1 ? 5 : 0)
    scale: element ? element.scale : 1
    // What stands on the point and where, as a screen reader reads it. Made only while one
    // listens, or for the point under the keyboard's cursor (the board reads that one out):
    // a board is built and played without 90 names nobody hears.
    readonly property bool named: describer && element
        ? describer.readerActive || describer.cellName === element.objectName : false
    readonly property string spokenName: named
        ? describer.describe(element, element.chessItem.active, element.chessItem.chess.source, element.gridState,
                             describer.marks.premoveFrom, describer.marks.premoveTo + describer.marks.confirmAt)
        : ""
    // The cell becomes a screen reader's cell the first time it is named, and stays one: a board
    // built while nobody listens makes no accessibility objects for its 90 cells.
    function nameForReader() {
        cell.Accessible.role = Accessible.Cell
        cell.Accessible.name = Qt.binding(() => cell.spokenName)
    }
    onNamedChanged: if (named) nameForReader()
    Component.onCompleted: if (named) nameForReader()

    // A mark over the whole cell. Most cells never show most marks, so a mark's picture is
    // loaded the first time it shows and kept from then on.
    component Mark: Image {
        required property string picture
        property bool used: false
        anchors.fill: parent
        onVisibleChanged: if (visible) used = true
        sourceSize: Qt.size(cell.pixels, cell.pixels)
        smooth: false
        source: (used || visible) && cell.pixels > 0 ? "image://art/marks/" + picture + ".svg" : ""
    }

    // The marks under the piece, made the first time the cell shows one: a fresh board shows
    // none, so its cells are made without them; once made they stay for the board's life.
    readonly property bool marksShown: element ? element.lastMove.active || element.gridState === 1
                                                 || element.cursor.active : false
    property bool marksMade: false
    onMarksShownChanged: if (marksShown) marksMade = true
    Loader {
        anchors.fill: parent
        active: cell.marksMade || cell.marksShown
        sourceComponent: Item {
            // The origin of the last move.
            Mark {
                objectName: "lastMove"
                picture: "lastMove"
                visible: cell.element ? cell.element.lastMove.active : false
            }

            // The piece whose moves are shown.
            Mark {
                picture: "selected"
                visible: cell.element ? cell.element.gridState === 1 : false
            }

            // A legal destination: a dot on an empty point; round a piece it would take, a ring
            // outside the piece, under it, so the piece's character stays readable.
            Mark {
                objectName: "cursor"
                readonly property bool capture: cell.element ? cell.element.chessItem.active : false
                picture: capture ? "capture" : "cursor"
                visible: cell.element ? cell.element.cursor.active : false
            }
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
            pixels: Math.round(width * cell.pixelScale * cell.scale)
            smooth: false
            path: cell.element ? cell.element.chessItem.chess.source : ""
        }
    }

    // The destination of the last move, over the piece; made like the marks under it.
    readonly property bool highlightShown: element ? element.highlight.active : false
    property bool highlightMade: false
    onHighlightShownChanged: if (highlightShown) highlightMade = true
    Loader {
        anchors.fill: parent
        active: cell.highlightMade || cell.highlightShown
        sourceComponent: Mark {
            objectName: "highlight"
            picture: "highlight"
            visible: cell.highlightShown
        }
    }
}
