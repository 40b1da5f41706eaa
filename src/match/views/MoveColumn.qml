import QtQuick
import Pavonex

// The moves of the game as a column, one row per full move ("11." then both moves), for the tall
// room a landscape window leaves between the two player panels. The newest move is marked and
// kept in view; earlier ones are a flick away.
ListView {
    id: column

    // The screen's move list (a list element of text rows).
    property var moves: null

    objectName: "moveColumn"
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    spacing: 6
    model: moves ? moves.items : null
    currentIndex: count - 1
    highlightFollowsCurrentItem: false
    // The newest row stays in view as the game goes on, and when the column changes size.
    // The view's length is an estimate until its rows are made, so it is placed again whenever
    // that estimate changes, not only when a move comes.
    function showNewest() { if (count > 0) positionViewAtIndex(count - 1, ListView.End) }
    onCountChanged: Qt.callLater(showNewest)
    onHeightChanged: Qt.callLater(showNewest)
    onContentHeightChanged: Qt.callLater(showNewest)
    Component.onCompleted: showNewest()

    delegate: Rectangle {
        id: fullMove
        required property var element
        required property int index
        readonly property bool newest: index === column.count - 1
        readonly property string line: element ? element.text : ""
        readonly property int dot: line.indexOf(". ")
        objectName: element ? element.objectName : ""
        width: ListView.view.width
        height: Math.max(64, moveText.implicitHeight + 16)
        radius: 16
        color: newest ? "#40f5c542" : index % 2 ? "#14f6e7c8" : "transparent"
        border.color: newest ? Theme.gold : "transparent"
        border.width: newest ? 3 : 0

        Text {
            id: number
            x: 20
            width: Theme.fontCaption * 2.8
            anchors.verticalCenter: parent.verticalCenter
            text: fullMove.line.slice(0, fullMove.dot + 1)
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
        }
        Text {
            id: moveText
            anchors.left: number.right
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: fullMove.line.slice(fullMove.dot + 2)
            wrapMode: Text.Wrap
            color: fullMove.newest ? Theme.gold : Theme.textLight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            font.bold: fullMove.newest
        }
    }
}
