import QtQuick
import Pavonex

// The board for the keyboard, over the cells: Tab reaches it, the arrow keys move the cursor (a
// gold square) over the points, Enter or Space presses the point as a tap would, Escape lets go
// of the chosen piece. A screen reader reads the point under the cursor and the last move. Also
// the premove's marks (its piece and its point), the destination that waits for its second tap,
// and a premove that was dropped. Takes no taps: they reach the board under it.
Item {
    id: keys

    property var scene: null
    property var cellItems: null
    readonly property var cursor: scene ? scene.boardCursor : null
    readonly property var marks: scene ? scene.moveAssist : null

    // Reads the count, so a binding is evaluated again once the cells are made.
    function cellAt(index) { return cellItems && index >= 0 && index < cellItems.count ? cellItems.itemAt(index) : null }
    function cellNamed(name) {
        if (!cellItems || name === "")
            return null
        for (let i = 0; i < cellItems.count; ++i) {
            const cell = cellItems.itemAt(i)
            if (cell && cell.objectName === name)
                return cell
        }
        return null
    }

    // A square over a cell.
    component Frame: Rectangle {
        property var cell: null
        visible: cell !== null
        x: cell ? cell.x : 0
        y: cell ? cell.y : 0
        width: cell ? cell.width : 0
        height: width
        radius: width * 0.18
        color: "transparent"
        border.width: Theme.focusRingWidth
    }

    Frame {
        objectName: "premoveFrom"
        cell: keys.marks ? keys.cellNamed(keys.marks.premoveFrom) : null
        border.color: Theme.jadeLight
    }
    Frame {
        objectName: "premoveTo"
        cell: keys.marks ? keys.cellNamed(keys.marks.premoveTo) : null
        border.color: Theme.jadeLight
        color: "#404f8a5b"
    }
    Frame {
        objectName: "confirmAt"
        cell: keys.marks ? keys.cellNamed(keys.marks.confirmAt) : null
        border.color: Theme.cinnabar
        color: "#40d4462c"
    }
    Frame {
        objectName: "droppedAt"
        cell: keys.marks ? keys.cellNamed(keys.marks.droppedAt) : null
        border.color: Theme.negative
        Text {
            anchors.centerIn: parent
            text: "✕"
            color: Theme.negative
            font.family: Theme.fontFamily
            font.pixelSize: parent.width * 0.6
            font.bold: true
        }
    }

    // The keyboard's place on the board.
    Item {
        id: focusPoint
        objectName: "boardKeys"
        activeFocusOnTab: true
        Accessible.role: Accessible.Table
        readonly property var cursorCell: keys.cursor ? keys.cellAt(keys.cursor.row * 9 + keys.cursor.column) : null
        Accessible.name: cursorCell ? "Bàn cờ, " + cursorCell.spokenName : "Bàn cờ"
        Accessible.focusable: true

        Keys.onPressed: (event) => {
            if (!keys.cursor)
                return
            switch (event.key) {
            case Qt.Key_Left: keys.cursor.step(-1, 0); break
            case Qt.Key_Right: keys.cursor.step(1, 0); break
            case Qt.Key_Up: keys.cursor.step(0, -1); break
            case Qt.Key_Down: keys.cursor.step(0, 1); break
            case Qt.Key_Return:
            case Qt.Key_Enter:
            case Qt.Key_Space: keys.cursor.press(); break
            case Qt.Key_Escape: keys.cursor.escape(); break
            default: event.accepted = false; return // Tab and the rest go on
            }
            event.accepted = true
        }

        // Ink round cream, not the focus ring's gold: the chosen piece and the last move are
        // marked in gold, and the cursor stays plain over them.
        Frame {
            id: cursorFrame
            objectName: "boardCursor"
            visible: focusPoint.activeFocus && cell !== null
            cell: focusPoint.cursorCell
            border.color: Theme.textDark
            border.width: Theme.focusRingWidth
            Rectangle {
                anchors.fill: parent
                anchors.margins: cursorFrame.border.width
                radius: Math.max(0, cursorFrame.radius - cursorFrame.border.width)
                color: "transparent"
                border.color: Theme.buttonText
                border.width: Theme.focusRingWidth * 0.75
            }
        }
    }

    // The last move, for a screen reader; nothing is drawn.
    Item {
        objectName: "lastMoveSpoken"
        width: 1
        height: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: keys.cursor ? keys.cursor.lastMove : ""
    }
}
