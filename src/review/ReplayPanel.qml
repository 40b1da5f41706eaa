import QtQuick
import QtQuick.Window
import Pavonex

// The replay of a finished match, over the screen that opened it: the board with the last move,
// the captures and the engine's best move; the evaluation bar, the marks' counts and the review's
// state above it; the move strip (a drag along it steps through the game) and the step buttons
// below. On a wide window the board takes the full height and the rest stands beside it.
// The arrow keys step too (Left/Right, Home/End).
Item {
    id: panel

    property var element: null
    readonly property bool wide: width > height
    // Window pixels per canvas unit: pictures are decoded at the size they are drawn. Not while
    // the panel is still being laid out (a width of a few units would decode the board huge).
    readonly property real windowScale: width >= 270 && Window.width > 0 ? Window.width / width : 0

    focus: true
    Component.onCompleted: forceActiveFocus()
    // Opened again (the panel is kept between openings): the keys come here again.
    onVisibleChanged: if (visible) forceActiveFocus()
    Keys.onPressed: (event) => {
        if (!panel.element)
            return
        if (event.key === Qt.Key_Left) panel.element.OnBtnBackClicked()
        else if (event.key === Qt.Key_Right) panel.element.OnBtnForwardClicked()
        else if (event.key === Qt.Key_Home) panel.element.OnBtnFirstClicked()
        else if (event.key === Qt.Key_End) panel.element.OnBtnLastClicked()
        else return
        event.accepted = true
    }

    // Nothing under the panel takes a tap meant for it.
    MouseArea {
        anchors.fill: parent
        onPressed: panel.forceActiveFocus()
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.woodTop }
            GradientStop { position: 0.5; color: Theme.woodMid }
            GradientStop { position: 1; color: Theme.woodBottom }
        }
    }

    // Top bar: back, the players, which move is shown.
    Item {
        id: topBar
        anchors.top: parent.top
        anchors.topMargin: 24
        anchors.left: parent.left
        anchors.right: parent.right
        height: 110

        ElementButton {
            id: back
            anchors.left: parent.left
            anchors.leftMargin: Theme.margin
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: Math.max(220, Theme.fontCaption * 6.5)
            implicitHeight: 96
            element: panel.element ? panel.element.btnClose : null
            label: "QUAY LẠI"
            labelSize: Theme.fontCaption
            fillColor: Theme.buttonQuiet
        }
        // The players' names, each kept whole: on one line when both fit, else one name a line.
        TextMetrics {
            id: titleLine
            font: title.font
            readonly property var names: (panel.element ? panel.element.txtTitle.text : "").split("  –  ")
                                         .map(name => name.replace(/ /g, "\u00a0"))
            text: names.join("  –  ")
        }
        Text {
            id: title
            objectName: "txtTitle"
            anchors.left: back.right
            anchors.right: plyText.left
            anchors.margins: Theme.gap
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignHCenter
            // Two long names go over two lines rather than lose their ends, broken between the
            // names, not inside one ("Máy Tân / Binh").
            wrapMode: Text.Wrap
            maximumLineCount: 2
            color: Theme.textLight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            font.bold: true
            text: titleLine.width <= width ? titleLine.text : titleLine.names.join("  –\n")
        }
        Text {
            id: plyText
            objectName: "txtPly"
            anchors.right: parent.right
            anchors.rightMargin: Theme.margin
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.gold
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            text: panel.element ? panel.element.txtPly.text : ""
        }
    }

    // The board column (portrait: under the review; wide: the left, full height).
    Item {
        id: boardArea
        anchors.top: panel.wide ? topBar.bottom : reviewBox.bottom
        anchors.left: parent.left
        anchors.topMargin: Theme.gap
        width: panel.wide ? Math.min(parent.width * 0.55, (parent.height - topBar.height - 60) * 0.84)
                          : parent.width
        height: panel.wide ? parent.height - topBar.height - 60
                           : Math.min(parent.width * 1.1, parent.height - y - stepBar.height - strip.height - 3 * Theme.gap - 100)

        Tray {
            id: topTray
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            list: panel.element ? (board.redBottom ? panel.element.blackCaptured : panel.element.redCaptured) : null
        }

        BoardView {
            id: board
            readonly property bool redBottom: panel.element ? panel.element.redBottom : true
            anchors.top: topTray.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            readonly property real room: parent.height - 2 * topTray.height
            width: Math.max(0, Math.min(parent.width - 40, room * ratio))
            height: width / ratio
            scene: panel.element
            windowScale: panel.windowScale
            // The replay's board is looked at, not played on.
            enabled: false

            // The engine's best move, over the grid in its own units.
            Canvas {
                id: arrowCanvas
                objectName: "arrow"
                readonly property var grid: panel.element ? panel.element.grid : null
                readonly property real gw: grid ? grid.size.width : 990
                readonly property real gh: grid ? grid.size.height : 1100
                readonly property bool shown: panel.element ? panel.element.arrow.active : false
                width: gw
                height: gh
                anchors.centerIn: parent
                scale: Math.min((board.width * 0.95) / gw, (board.height * 0.95) / gh)
                visible: shown
                onShownChanged: requestPaint()
                Connections {
                    target: panel.element
                    function onPlyChanged() { arrowCanvas.requestPaint() }
                }
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    if (!shown || !panel.element)
                        return
                    const a = panel.element.arrowFrom, b = panel.element.arrowTo
                    const x0 = gw / 2 + a.x, y0 = gh / 2 - a.y, x1 = gw / 2 + b.x, y1 = gh / 2 - b.y
                    const angle = Math.atan2(y1 - y0, x1 - x0)
                    const head = 52
                    const ex = x1 - Math.cos(angle) * head * 0.8, ey = y1 - Math.sin(angle) * head * 0.8
                    ctx.strokeStyle = "#d02f6fb8"
                    ctx.fillStyle = "#d02f6fb8"
                    ctx.lineWidth = 22
                    ctx.lineCap = "round"
                    ctx.beginPath()
                    ctx.moveTo(x0, y0)
                    ctx.lineTo(ex, ey)
                    ctx.stroke()
                    ctx.beginPath()
                    ctx.moveTo(x1, y1)
                    ctx.lineTo(x1 - Math.cos(angle - 0.45) * head * 1.3, y1 - Math.sin(angle - 0.45) * head * 1.3)
                    ctx.lineTo(x1 - Math.cos(angle + 0.45) * head * 1.3, y1 - Math.sin(angle + 0.45) * head * 1.3)
                    ctx.closePath()
                    ctx.fill()
                }
            }
        }

        Tray {
            anchors.top: board.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            list: panel.element ? (board.redBottom ? panel.element.redCaptured : panel.element.blackCaptured) : null
        }
    }

    // The review: counts per side, the state or the progress, the evaluation bar and figure, the line.
    Column {
        id: reviewBox
        objectName: "review"
        anchors.top: panel.wide ? topBar.bottom : topBar.bottom
        anchors.topMargin: Theme.gap
        anchors.left: panel.wide ? boardArea.right : parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.margin
        anchors.rightMargin: Theme.margin
        spacing: panel.wide ? 24 : 14
        readonly property var review: panel.element ? panel.element : null

        Row {
            spacing: Theme.gap
            visible: panel.element ? panel.element.txtRedCounts.active : false
            anchors.horizontalCenter: parent.horizontalCenter
            CountChip {
                objectName: "txtRedCounts"
                side: "ĐỎ"
                sideColor: Theme.cinnabar
                text: panel.element ? panel.element.txtRedCounts.text : ""
            }
            CountChip {
                objectName: "txtBlackCounts"
                side: "ĐEN"
                sideColor: "#1f2a24"
                text: panel.element ? panel.element.txtBlackCounts.text : ""
            }
        }

        Text {
            objectName: "txtReviewStatus"
            width: parent.width
            visible: text !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.textLight
            font.family: Theme.fontFamily
            font.pixelSize: panel.wide ? Theme.fontSmall : Theme.fontCaption
            text: panel.element ? panel.element.txtReviewStatus.text : ""
        }

        // The progress while the engine runs.
        Rectangle {
            objectName: "progress"
            width: parent.width
            height: 18
            radius: 9
            visible: panel.element ? panel.element.progress.active : false
            color: Theme.buttonQuiet
            Rectangle {
                width: parent.width * (panel.element ? panel.element.progress.fillAmount : 0)
                height: parent.height
                radius: parent.radius
                color: Theme.gold
            }
        }

        // Red's share of the game from the left, Black's from the right; the figure at the edge.
        Item {
            width: parent.width
            height: 56
            visible: panel.element ? panel.element.evalBar.active : false
            Rectangle {
                id: evalTrack
                objectName: "evalBar"
                anchors.left: parent.left
                anchors.right: evalText.left
                anchors.rightMargin: Theme.gap
                anchors.verticalCenter: parent.verticalCenter
                height: 36
                radius: 18
                color: "#1f2a24"
                border.color: Theme.panelBorder
                border.width: 3
                clip: true
                Rectangle {
                    width: parent.width * (panel.element ? panel.element.evalBar.fillAmount : 0.5)
                    height: parent.height
                    radius: parent.radius
                    color: Theme.cinnabar
                }
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 3
                    height: parent.height
                    color: Theme.panelBorder
                }
            }
            Text {
                id: evalText
                objectName: "txtEval"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(150, implicitWidth)
                horizontalAlignment: Text.AlignRight
                color: Theme.gold
                font.family: Theme.fontFamily
                font.pixelSize: panel.wide ? Theme.fontBody : Theme.fontSmall
                font.bold: true
                text: panel.element ? panel.element.txtEval.text : ""
            }
        }

        Text {
            objectName: "txtLine"
            width: parent.width
            visible: panel.element ? panel.element.txtLine.active : false
            horizontalAlignment: Text.AlignHCenter
            // Beside the board the whole line is read, over lines; under a phone's board, one.
            wrapMode: panel.wide ? Text.WordWrap : Text.NoWrap
            elide: panel.wide ? Text.ElideNone : Text.ElideRight
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: panel.wide ? Theme.fontSmall : Theme.fontCaption
            text: panel.element ? panel.element.txtLine.text : ""
        }
    }

    // The move strip: the shown move marked and kept in view; a drag along it steps the game.
    ListView {
        id: strip
        objectName: "moves"
        visible: !panel.wide
        anchors.bottom: stepBar.top
        anchors.bottomMargin: Theme.gap
        anchors.left: panel.wide ? boardArea.right : parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.margin
        anchors.rightMargin: Theme.margin
        height: 100
        orientation: ListView.Horizontal
        spacing: 12
        clip: true
        interactive: false
        model: panel.element ? panel.element.moves.items : null
        currentIndex: panel.element ? panel.element.ply - 1 : -1
        highlightFollowsCurrentItem: false
        onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)
        // The entries widen as the review's marks come in, and the first layout comes after the
        // current move is set: the shown move is brought back into view each time.
        onContentWidthChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)
        onWidthChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)
        delegate: Rectangle {
            required property var element
            objectName: element ? element.objectName : ""
            readonly property bool current: element ? element.current : false
            // The shown move reads as checked, to a screen reader and to the automation surface.
            readonly property bool checked: current
            Accessible.role: Accessible.ListItem
            Accessible.name: label.text
            Accessible.checkable: true
            Accessible.checked: current
            // A move cut by the strip's edge is left out until it scrolls wholly into view.
            visible: x >= strip.contentX - 1 && x + width <= strip.contentX + strip.width + 1
            width: label.implicitWidth + 36
            height: strip.height
            radius: 18
            color: current ? Theme.gold : Theme.paper
            border.color: current ? Theme.cinnabar : Theme.paperLine
            border.width: current ? 6 : 2
            Text {
                id: label
                anchors.centerIn: parent
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                font.bold: parent.current
                color: element && element.red ? Theme.red : Theme.textDark
                text: element ? element.text + (element.mark !== "" ? " " + element.mark : "") : ""
            }
        }

        // The finger's place along the strip picks the move under it, scrolling at the ends.
        MouseArea {
            objectName: "stripDrag"
            anchors.fill: parent
            function pick(x) {
                if (!panel.element)
                    return
                const edge = 80
                if (x < edge)
                    strip.contentX = Math.max(0, strip.contentX - 30)
                else if (x > width - edge)
                    strip.contentX = Math.min(Math.max(0, strip.contentWidth - strip.width), strip.contentX + 30)
                const index = strip.indexAt(x + strip.contentX, height / 2)
                if (index >= 0)
                    panel.element.GoTo(index + 1)
            }
            onPressed: (mouse) => { panel.forceActiveFocus(); pick(mouse.x) }
            onPositionChanged: (mouse) => pick(mouse.x)
        }
    }

    // Beside the board: the moves in a column, Red's and Black's of a full move on one row, from
    // under the review down to the step buttons. A tap or a drag over it picks the move under it.
    GridView {
        id: moveColumn
        objectName: "moves"
        visible: panel.wide
        anchors.top: reviewBox.bottom
        anchors.bottom: stepBar.top
        anchors.left: boardArea.right
        anchors.right: parent.right
        anchors.topMargin: 2 * Theme.gap
        anchors.bottomMargin: Theme.gap
        anchors.leftMargin: Theme.margin
        anchors.rightMargin: Theme.margin
        cellWidth: width / 2
        cellHeight: Theme.fontSmall * 2
        clip: true
        interactive: false
        model: panel.wide && panel.element ? panel.element.moves.items : null
        currentIndex: panel.element ? panel.element.ply - 1 : -1
        highlightFollowsCurrentItem: false
        onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, GridView.Contain)
        onHeightChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, GridView.Contain)
        delegate: Item {
            required property var element
            required property int index
            objectName: element ? element.objectName : ""
            readonly property bool current: element ? element.current : false
            readonly property bool checked: current
            Accessible.role: Accessible.ListItem
            Accessible.name: moveText.text
            Accessible.checkable: true
            Accessible.checked: current
            width: moveColumn.cellWidth
            height: moveColumn.cellHeight
            Rectangle {
                anchors.fill: parent
                anchors.margins: 4
                radius: 16
                color: parent.current ? Theme.gold : (Math.floor(parent.index / 2) % 2 ? "#14f6e7c8" : "transparent")
                border.color: parent.current ? Theme.cinnabar : "transparent"
                border.width: parent.current ? 4 : 0
            }
            Text {
                id: moveText
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 20
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
                font.bold: parent.current
                color: parent.current ? Theme.textDark : element && element.red ? "#ff8a7a" : Theme.textLight
                text: element ? element.text + (element.mark !== "" ? " " + element.mark : "") : ""
            }
        }
        MouseArea {
            objectName: "columnDrag"
            anchors.fill: parent
            function pick(x, y) {
                if (!panel.element)
                    return
                const index = moveColumn.indexAt(x + moveColumn.contentX, y + moveColumn.contentY)
                if (index >= 0)
                    panel.element.GoTo(index + 1)
            }
            onPressed: (mouse) => { panel.forceActiveFocus(); pick(mouse.x, mouse.y) }
            onPositionChanged: (mouse) => pick(mouse.x, mouse.y)
        }
    }

    Row {
        id: stepBar
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 40
        anchors.horizontalCenter: panel.wide ? strip.horizontalCenter : parent.horizontalCenter
        spacing: Theme.gap
        height: Theme.buttonHeight
        Repeater {
            model: [["btnFirst", "|◀"], ["btnBack", "◀"], ["btnForward", "▶"], ["btnLast", "▶|"]]
            delegate: ElementButton {
                required property var modelData
                element: panel.element ? panel.element[modelData[0]] : null
                label: modelData[1]
                implicitWidth: 200
                fillColor: Theme.buttonSecondary
            }
        }
    }

    component Tray: Row {
        property var list: null
        height: 70
        spacing: 4
        Repeater {
            model: parent.list ? parent.list.items : null
            delegate: PieceView {
                required property var element
                width: 64
                height: 64
                opacity: element ? element.opacity : 1
                path: element ? element.source : ""
                pixels: Math.round(64 * panel.windowScale)
            }
        }
    }

    component CountChip: Rectangle {
        property string side: ""
        property color sideColor: "black"
        property string text: ""
        width: chipText.implicitWidth + 48
        height: 64
        radius: 32
        color: Theme.paper
        border.color: sideColor
        border.width: 4
        Text {
            id: chipText
            anchors.centerIn: parent
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            font.bold: true
            color: Theme.textDark
            text: parent.side + "   " + parent.text
        }
    }
}
