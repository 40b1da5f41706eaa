import QtQuick
import Pavonex

// The board picture with the grid over it. The grid's lines are drawn through the cells'
// centres, so they stay under the pieces whatever the row pitch.
Item {
    id: boardView

    property var scene: null
    readonly property var grid: scene ? scene.grid : null
    readonly property real ratio: scene ? scene.boardRatio : 0.88
    // Window pixels per design unit of the board's parent (the screen gives its own).
    property real windowScale: 1
    // Window pixels per design unit of the grid, as the layout wants it now (not positive while
    // the screen, the grid and the window still lack their sizes).
    readonly property real wantedScale: gridItem.scale * windowScale
    // The scale the board's pictures are decoded at: each is rasterised at the size it is drawn,
    // once per start rather than once per intermediate size. It is taken the moment the layout
    // first has a real one, so the first frame already has every picture; later changes (a
    // resized window) are gathered into one. Zero until then: nothing is decoded before.
    property real pixelScale: 0

    onWantedScaleChanged: {
        if (pixelScale === 0)
            settleScale()
        else
            settleLater.restart()
    }
    // The delayed settling, owned by the board: it never comes after the board is gone (a
    // Qt.callLater would, when the screen's elements go before its view).
    Timer {
        id: settleLater
        interval: 0
        onTriggered: boardView.settleScale()
    }
    Component.onCompleted: settleScale()

    // Not once the screen's elements are going (the delayed call can come after them).
    function settleScale() {
        if (wantedScale > 0 && boardView.grid) {
            prepareArt(wantedScale)
            pixelScale = wantedScale
        }
    }

    // The board picture and every piece of the set at the sizes this scale draws them, made side
    // by side before the first picture asks for them. Kept for the run, so a later match in the
    // same window makes none.
    function prepareArt(scale) {
        const wanted = []
        if (boardView.scene)
            wanted.push({name: boardView.scene.board.source + ".svg",
                         size: Qt.size(Math.round(gridItem.gw * scale), Math.round(gridItem.gh * scale))})
        const piece = Math.round(boardView.grid.pieceEdge() * scale)
        for (const path of boardView.grid.pieceArt())
            wanted.push({name: path + ".svg", size: Qt.size(piece, piece)})
        VectorArt.prepare(wanted)
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 28
        color: "#d9b27a"
        border.color: "#5b3a22"
        border.width: 10
    }

    Item {
        id: gridItem
        objectName: "grid"
        readonly property real gw: boardView.grid ? boardView.grid.size.width : 990
        readonly property real gh: boardView.grid ? boardView.grid.size.height : 1100
        width: gw
        height: gh
        anchors.centerIn: parent
        scale: Math.min((boardView.width * 0.95) / gw, (boardView.height * 0.95) / gh)

        // The board picture is the grid's own rectangle: its lines meet at the cells' centres.
        Image {
            id: boardArt
            objectName: "board"
            anchors.fill: parent
            // Decoded at the window pixels it covers; Qt multiplies a vector picture's source
            // size by the screen's device pixel ratio itself, so it stays sharp there too.
            sourceSize: Qt.size(Math.round(gridItem.gw * boardView.pixelScale), Math.round(gridItem.gh * boardView.pixelScale))
            source: boardView.scene && boardView.pixelScale > 0
                    ? "image://art/" + boardView.scene.board.source + ".svg" : ""
            fillMode: Image.Stretch
            smooth: false
        }

        // Plain lines while the board picture is missing; built only then.
        Loader {
            anchors.fill: parent
            active: boardArt.status === Image.Error
            sourceComponent: Canvas {
                onWidthChanged: requestPaint()
                onHeightChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    const d = width / 9
                    const p = height / 10
                    const x0 = d / 2, y0 = p / 2
                    ctx.strokeStyle = "#5b3a22"
                    ctx.lineWidth = 4
                    ctx.beginPath()
                    for (let r = 0; r < 10; ++r) {
                        ctx.moveTo(x0, y0 + r * p); ctx.lineTo(x0 + 8 * d, y0 + r * p)
                    }
                    for (let c = 0; c < 9; ++c) {
                        const edge = c === 0 || c === 8
                        ctx.moveTo(x0 + c * d, y0); ctx.lineTo(x0 + c * d, y0 + (edge ? 9 : 4) * p)
                        if (!edge) { ctx.moveTo(x0 + c * d, y0 + 5 * p); ctx.lineTo(x0 + c * d, y0 + 9 * p) }
                    }
                    // The two palaces.
                    for (const top of [0, 7]) {
                        ctx.moveTo(x0 + 3 * d, y0 + top * p); ctx.lineTo(x0 + 5 * d, y0 + (top + 2) * p)
                        ctx.moveTo(x0 + 5 * d, y0 + top * p); ctx.lineTo(x0 + 3 * d, y0 + (top + 2) * p)
                    }
                    ctx.stroke()
                    ctx.fillStyle = "#7a4a1e"
                    ctx.font = "bold " + Math.round(p * 0.42) + "px DejaVu Sans"
                    ctx.textAlign = "center"
                    ctx.textBaseline = "middle"
                    ctx.fillText("SÔNG            HÀ", width / 2, y0 + 4.5 * p)
                }
            }
        }

        // The cells' taps, one handler under them all: fewer items to make with every board
        // and to search on every tap. The cell under the finger takes it; where cells overlap
        // (a raised piece, rows squeezed on wide screens) the one drawn on top, as if each
        // cell had its own.
        MouseArea {
            objectName: "boardTaps"
            // Quick taps here are moves: the link leaves them out of its hidden ten-tap gesture.
            readonly property bool playArea: true
            anchors.fill: parent
            onClicked: (mouse) => {
                const cell = gridItem.cellAt(mouse.x, mouse.y)
                if (cell)
                    cell.element.click()
            }
        }

        function cellAt(x, y) {
            // The last made of the cells there, which is the one drawn on top of equals.
            const hit = childAt(x, y)
            if (!hit || hit.element === undefined)
                return null
            // A raised piece's cell is drawn over its neighbours and takes what it covers.
            let top = hit
            for (const step of [-10, -9, -8, -1, 1, 8, 9, 10]) {
                const other = cells.itemAt(hit.index + step)
                if (other && other.z > top.z && other.contains(other.mapFromItem(gridItem, x, y)))
                    top = other
            }
            return top
        }

        // The marks of a level's hint, under the cells (which keep their taps) and over the board:
        // a ring shows round a piece and on an empty point alike.
        LevelHintMarks {
            mode: boardView.scene ? boardView.scene.mode : null
            gridWidth: gridItem.gw
            gridHeight: gridItem.gh
        }

        Repeater {
            id: cells
            model: boardView.grid ? boardView.grid.cells : null
            delegate: BoardCell {
                describer: boardView.scene ? boardView.scene.boardCursor : null
                gridWidth: gridItem.gw
                gridHeight: gridItem.gh
                pixelScale: boardView.pixelScale
            }
        }

        // The keyboard's cursor, the premove's and the second tap's marks over the cells.
        // No size of its own (its marks stand where the cells are), so the board's taps still
        // find the cell under the finger.
        BoardKeys {
            scene: boardView.scene
            cellItems: cells
        }
    }
}
