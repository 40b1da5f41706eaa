import QtQuick
import QtQuick.Window
import Pavonex

// The match screen: the opponent's panel above the board, the player's below, the controls at
// the bottom, and above everything the effects, the chat bubbles, the questions and the result.
// In a landscape window (wider than tall) the board stands at the window's full height on the
// left, and the panels, the move strip, the controls and the chat take the column beside it.
Item {
    id: scene

    property var element: null
    // A level played here (or null): its title, moves left, retry and hint, and its result.
    readonly property var mode: element ? element.mode : null
    readonly property real w: width
    readonly property bool landscape: width > height
    readonly property real boardWidth: landscape ? side.width : Math.min(width - 40, 1040)
    // The four controls share the width under the board (the column's width in landscape): their
    // labels never go under the type scale's floor, which a narrow window raises.
    readonly property real controlSpacing: landscape ? 20 : 10
    readonly property real controlWidth: landscape ? Math.max(245, (side.width - 3 * controlSpacing) / 4)
                                                   : (Math.min(width - 32, 1048) - 3 * controlSpacing) / 4
    readonly property real topButtonWidth: landscape ? 300 : 0
    // The open chat sheet takes the bottom of the screen: the panels and a smaller board move up
    // above it, so nothing of the game is hidden while chatting.
    readonly property bool chatOpen: chatPanel.open
    // Window pixels per canvas unit: pictures are decoded at the size they are drawn.
    readonly property real windowScale: width > 0 && Window.width > 0 ? Window.width / width : 0

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.woodTop }
            GradientStop { position: 0.5; color: Theme.woodMid }
            GradientStop { position: 1; color: Theme.woodBottom }
        }
    }

    // Everything that shakes when the handset vibrates (the desktop shows the buzz this way).
    Item {
        id: content
        width: parent.width
        height: parent.height

        SequentialAnimation {
            id: shake
            NumberAnimation { target: content; property: "x"; to: 18; duration: 40 }
            NumberAnimation { target: content; property: "x"; to: -18; duration: 60 }
            NumberAnimation { target: content; property: "x"; to: 10; duration: 50 }
            NumberAnimation { target: content; property: "x"; to: 0; duration: 40 }
        }
        Connections {
            target: scene.element ? scene.element.vibration : null
            function onVibrated() { shake.restart() }
        }

        // Landscape only: the board's place, as high as the window allows while the column beside
        // it keeps room for the controls.
        Item {
            id: boardSide
            readonly property real ratio: scene.element ? scene.element.boardRatio : 0.9
            readonly property real gap: 60
            readonly property real widest: (scene.height - 2 * Theme.margin) * ratio
            width: Math.max(0, Math.min(widest, scene.width - 2 * Theme.margin - gap - side.least))
            height: width / ratio
            x: (scene.width - width - gap - side.width) / 2
            y: (scene.height - height) / 2
            visible: scene.landscape
        }
        // Where the panels, the move strip, the controls and the chat bubbles go: the whole screen
        // in a portrait window, the column beside the board in a landscape one.
        Item {
            id: side
            readonly property real least: 1100
            x: scene.landscape ? boardSide.x + boardSide.width + boardSide.gap : 0
            width: scene.landscape
                ? Math.min(1500, scene.width - 2 * Theme.margin - boardSide.gap - boardSide.width) : scene.width
            height: scene.height
        }

        // Top bar.
        Item {
            id: topBar
            anchors.top: parent.top
            anchors.topMargin: 24
            anchors.left: side.left
            anchors.right: side.right
            height: 110
            ElementButton {
                anchors.left: parent.left
                anchors.leftMargin: Theme.margin
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: Math.max(220, scene.topButtonWidth)
                implicitHeight: 96
                element: scene.element ? scene.element.btnBack : null
                label: "THOÁT"
                labelSize: Theme.fontCaption
                fillColor: Theme.buttonQuiet
            }
            Column {
                anchors.centerIn: parent
                Text {
                    objectName: "gameTitle"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: scene.element ? scene.element.gameTitle.text : ""
                    color: Theme.gold
                    font.family: Theme.fontFamily
                    // A level's title is longer than a game's name, and has its moves under it.
                    font.pixelSize: scene.mode ? Theme.fontSmall : Theme.fontHeading
                    font.bold: true
                }
                // A level's moves left and the stars a clear would give now.
                Row {
                    visible: scene.mode !== null
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 14
                    Text {
                        objectName: "movesLeftText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: scene.mode ? scene.mode.movesLeftText.text : ""
                        color: Theme.textLight
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                    }
                    LevelStars {
                        objectName: "levelStars"
                        anchors.verticalCenter: parent.verticalCenter
                        stars: scene.mode ? scene.mode.stars : 0
                        size: 38
                    }
                }
            }
            ElementButton {
                anchors.right: parent.right
                anchors.rightMargin: Theme.margin
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: Math.max(200, scene.topButtonWidth)
                implicitHeight: 96
                element: scene.element ? scene.element.btnSetting : null
                label: "CÀI ĐẶT"
                labelSize: Theme.fontCaption
                fillColor: Theme.buttonQuiet
            }
        }

        Item {
            id: middle
            anchors.top: topBar.bottom
            // Very tall screens keep the opponent's panel lower, away from the top edge.
            anchors.topMargin: scene.element ? -scene.element.topPanelOffset : 0
            anchors.bottom: moveStrip.top
            // The open chat sheet covers the controls and the move strip; the panels and the
            // board move up above it.
            anchors.bottomMargin: scene.chatOpen
                ? Math.max(0, chatPanel.sheetHeight + 12 - (parent.height - moveStrip.y)) : 0
            anchors.left: side.left
            anchors.right: side.right

            Column {
                id: panelColumn
                anchors.centerIn: parent
                spacing: 18

                PlayerPanel {
                    id: topPanel
                    width: scene.boardWidth
                    height: 190
                    element: scene.element ? scene.element.playerTop : null
                    tray: scene.element ? scene.element.topCapturedChesses : null
                    atTop: true
                }

                BoardView {
                    id: boardView
                    readonly property real room: middle.height - 2 * 190 - 2 * 18 - 20
                    anchors.horizontalCenter: parent.horizontalCenter
                    // Beside the chat the board keeps its shape and gets smaller.
                    width: scene.chatOpen ? Math.min(scene.boardWidth, room * ratio) : scene.boardWidth
                    height: Math.min(width / ratio, room)
                    scene: scene.element
                    windowScale: scene.windowScale
                }

                PlayerPanel {
                    id: bottomPanel
                    width: scene.boardWidth
                    height: 190
                    element: scene.element ? scene.element.playerBottom : null
                    tray: scene.element ? scene.element.bottomCapturedChesses : null
                }
            }
        }

        // Controls.
        Row {
            id: bottomBar
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 28
            anchors.horizontalCenter: side.horizontalCenter
            height: 110
            spacing: scene.controlSpacing
            ElementButton {
                implicitWidth: scene.controlWidth
                element: scene.element ? scene.element.btnSurrender : null
                label: "ĐẦU HÀNG"
                labelSize: Theme.fontCaption
            }
            ElementButton {
                implicitWidth: scene.controlWidth
                element: scene.element ? scene.element.btnDraw : null
                // An offer waiting for its answer takes no second press.
                label: scene.element && !scene.element.btnDraw.interactable ? "ĐANG CHỜ…" : "CẦU HOÀ"
                labelSize: Theme.fontCaption
                fillColor: Theme.buttonSecondary
            }
            ElementButton {
                implicitWidth: scene.controlWidth
                element: scene.mode ? scene.mode.btnRetry : null
                label: "CHƠI LẠI"
                labelSize: Theme.fontCaption
                fillColor: Theme.buttonSecondary
            }
            ElementButton {
                implicitWidth: scene.controlWidth
                element: scene.mode ? scene.mode.btnHint : null
                label: "GỢI Ý"
                labelSize: Theme.fontCaption
                fillColor: Theme.jadeLight
            }
            ElementButton {
                implicitWidth: scene.controlWidth
                element: scene.element ? scene.element.btnChat : null
                label: "CHAT"
                labelSize: Theme.fontCaption
                fillColor: Theme.buttonQuiet
            }
            ElementButton {
                implicitWidth: scene.controlWidth
                element: scene.element ? scene.element.btnMoveList : null
                label: "NƯỚC ĐI"
                labelSize: Theme.fontCaption
                fillColor: scene.element && scene.element.btnMoveList.isOn ? Theme.buttonPrimary : Theme.buttonQuiet
            }
        }

        // The moves of the game, one full move after the other ("1. P2-5 M8.7"), in a strip of its
        // own between the board's column and the controls, so it never covers a piece; the newest
        // stays in view. The move-list button hides it and gives the board the room back.
        Rectangle {
            id: moveStrip
            objectName: "moveList"
            readonly property bool shown: scene.element ? scene.element.btnMoveList.isOn : false
            visible: shown
            anchors.bottom: bottomBar.top
            anchors.bottomMargin: shown ? 18 : 0
            anchors.horizontalCenter: side.horizontalCenter
            width: scene.boardWidth
            height: shown ? 84 : 0
            radius: height / 2
            color: Theme.panel
            border.color: Theme.panelBorder
            border.width: Theme.panelBorderWidth

            Text {
                anchors.centerIn: scene.landscape ? tallMoves : moves
                visible: moves.count === 0 && moveStrip.shown
                text: "Chưa có nước đi"
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
            }
            // Every full move of the game is made (a few hundred small texts at most), so the
            // strip's length is known exactly and its end is always the newest move.
            // A move can be typed here too.
            MoveEntry {
                id: moveEntry
                scene: scene.element
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                height: parent.height - 24
            }
            // Landscape: the column between the two panels holds the whole game, one row per
            // full move, the newest marked and kept in view.
            Loader {
                id: tallMoves
                active: scene.landscape && moveStrip.shown
                anchors.fill: parent
                anchors.topMargin: 20
                anchors.bottomMargin: moveEntry.height + 36
                anchors.leftMargin: 24
                anchors.rightMargin: 24
                sourceComponent: MoveColumn { moves: scene.element ? scene.element.moveList : null }
            }
            Flickable {
                id: moves
                visible: !scene.landscape
                readonly property int count: fullMoves.count
                anchors.fill: parent
                anchors.leftMargin: 36
                anchors.rightMargin: moveEntry.width + 36
                clip: true
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                contentWidth: row.width
                contentHeight: height
                // The newest move at the right end, and the strip starting on a whole move, so
                // none is cut at the left edge.
                function showNewest() {
                    var target = Math.max(0, contentWidth - width)
                    for (var i = 0; i < row.children.length; ++i) {
                        var move = row.children[i]
                        if (move.width > 0 && move.x >= target - 0.5) {
                            target = move.x
                            break
                        }
                    }
                    contentX = target
                }
                onContentWidthChanged: showNewest()
                onWidthChanged: showNewest()

                Row {
                    id: row
                    height: moves.height
                    spacing: 44
                    Repeater {
                        id: fullMoves
                        model: scene.element ? scene.element.moveList.items : null
                        delegate: Row {
                            id: fullMove
                            required property var element
                            required property int index
                            readonly property bool newest: index === fullMoves.count - 1
                            readonly property string line: element ? element.text : ""
                            readonly property int dot: line.indexOf(". ")
                            objectName: element ? element.objectName : ""
                            height: row.height
                            spacing: 12
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: fullMove.line.slice(0, fullMove.dot + 1)
                                color: Theme.textMuted
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: fullMove.line.slice(fullMove.dot + 2)
                                color: fullMove.newest ? Theme.gold : Theme.textLight
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSmall
                                font.bold: fullMove.newest
                            }
                        }
                    }
                }
            }
        }

        // Side bubbles of the chat, on the bars beside the sender's panel and off the board and
        // the clocks: the opponent's on the top bar, the player's on the controls.
        ListView {
            objectName: "opponentAnchor"
            x: side.x + (side.width - width) / 2
            y: topBar.y + (topBar.height - height) / 2
            width: scene.boardWidth
            height: 110
            interactive: false
            enabled: false // takes no taps: presses reach the controls and cells under it
            model: scene.element ? scene.element.chat.opponentBubbles : null
            delegate: ChatBubble { width: scene.boardWidth }
        }
        ListView {
            objectName: "ownAnchor"
            x: side.x + (side.width - width) / 2
            y: bottomBar.y + (bottomBar.height - height) / 2
            width: scene.boardWidth
            height: 110
            interactive: false
            enabled: false // takes no taps: presses reach the controls and cells under it
            model: scene.element ? scene.element.chat.ownBubbles : null
            delegate: ChatBubble { width: scene.boardWidth }
        }
    }

    // The connection dropped: until the resume redraws the screen.
    Rectangle {
        objectName: "reconnecting"
        visible: scene.element ? scene.element.reconnecting.active : false
        anchors.top: parent.top
        anchors.topMargin: 150
        anchors.horizontalCenter: parent.horizontalCenter
        width: badge.implicitWidth + 60
        height: 80
        radius: 40
        color: Theme.cinnabar
        Text {
            id: badge
            anchors.centerIn: parent
            text: "Đang kết nối lại…"
            color: Theme.buttonText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            font.bold: true
        }
    }

    EffectLayer {
        anchors.fill: parent
        element: scene.element ? scene.element.effects : null
        windowScale: scene.windowScale
    }

    // Looking for an opponent.
    Item {
        objectName: "loading"
        anchors.fill: parent
        visible: scene.element ? scene.element.loading.active : false
        // Made on its first show: a match started from the lobby's push never searches here.
        property bool used: false
        onVisibleChanged: if (visible) used = true
        Loader {
            anchors.fill: parent
            active: parent.used || parent.visible
            sourceComponent: Item {
                MouseArea { anchors.fill: parent }
                Rectangle { anchors.fill: parent; color: Theme.scrim }
                Column {
                    anchors.centerIn: parent
                    spacing: 48
                    // Four pieces chasing each other round a square, moved by the screen's FindGame.
                    Item {
                        id: findGame
                        objectName: "findGame"
                        property var element: scene.element ? scene.element.findGameAnimation : null
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 300
                        height: 300
                        Repeater {
                            model: findGame.element ? [findGame.element.img1, findGame.element.img2,
                                                       findGame.element.img3, findGame.element.img4] : []
                            delegate: Image {
                                required property var modelData
                                required property int index
                                objectName: "img" + (index + 1)
                                width: 110
                                height: 110
                                x: findGame.width / 2 + modelData.position.x - width / 2
                                y: findGame.height / 2 - modelData.position.y - height / 2
                                source: "image://art/" + modelData.source + ".svg"
                                sourceSize: Qt.size(width, height)
                            }
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Đang tìm đối thủ…"
                        color: Theme.textLight
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontHeading
                    }
                    ElementButton {
                        anchors.horizontalCenter: parent.horizontalCenter
                        element: scene.element ? scene.element.btnCancelSearch : null
                        label: "HỦY"
                        fillColor: Theme.buttonQuiet
                    }
                }
            }
        }
    }

    ChatPanel {
        id: chatPanel
        element: scene.element ? scene.element.chat : null
        anchors.horizontalCenterOffset: side.x + side.width / 2 - scene.width / 2
        width: scene.landscape ? side.width : Math.min(side.width, 1080)
    }

    QuestionCard {
        element: scene.element ? scene.element.popupAskForDraw : null
        firstLabel: "ĐỒNG Ý"
        secondLabel: "TỪ CHỐI"
    }
    QuestionCard {
        element: scene.element ? scene.element.popupSurrender : null
        firstLabel: "KHÔNG"
        secondLabel: "ĐẦU HÀNG"
        firstColor: Theme.buttonQuiet
    }
    QuestionCard {
        element: scene.element ? scene.element.popupQuitGame : null
        firstLabel: "Ở LẠI"
        secondLabel: "RỜI ĐI"
        firstColor: Theme.buttonQuiet
    }
    ResultCard {
        element: scene.element ? scene.element.gameOverPopup : null
        rematch: scene.element ? scene.element.rematch : null
        firstLabel: "CHƠI TIẾP"
        columnX: scene.landscape ? side.x : 0
        columnWidth: scene.landscape ? side.width : scene.width
        secondLabel: "VỀ SẢNH"
    }
    // The same for a watcher or a challenger, who only goes back.
    ResultCard {
        element: scene.element ? scene.element.endGameNotifyPopup : null
        firstLabel: "VỀ SẢNH"
        columnX: scene.landscape ? side.x : 0
        columnWidth: scene.landscape ? side.width : scene.width
    }

    LevelOverlay {
        visible: scene.mode !== null
        mode: scene.mode
    }

    // Landscape: the board moves to its own place at the window's full height; the two panels go
    // to the ends of the column beside it, with the move strip between them.
    states: State {
        name: "landscape"
        when: scene.landscape
        ParentChange { target: boardView; parent: boardSide }
        PropertyChanges {
            target: boardView
            y: 0
            width: boardSide.width
            height: boardSide.height
        }
        AnchorChanges {
            target: middle
            anchors.bottom: bottomBar.top
        }
        PropertyChanges {
            target: middle
            anchors.bottomMargin: scene.chatOpen
                ? Math.max(0, chatPanel.sheetHeight + 12 - (scene.height - bottomBar.y)) : 18
        }
        // Anchored at the column's ends rather than spaced by the column, so they follow the open
        // chat at once.
        ParentChange { target: topPanel; parent: middle }
        ParentChange { target: bottomPanel; parent: middle }
        AnchorChanges {
            target: topPanel
            anchors.top: middle.top
            anchors.horizontalCenter: middle.horizontalCenter
        }
        AnchorChanges {
            target: bottomPanel
            anchors.bottom: middle.bottom
            anchors.horizontalCenter: middle.horizontalCenter
        }
        PropertyChanges {
            target: topPanel
            anchors.topMargin: 60
        }
        // The moves fill the column between the two panels (children of the middle, so placed
        // by number rather than anchored).
        AnchorChanges {
            target: moveStrip
            anchors.bottom: undefined
        }
        // With the moves hidden the typed-move field stays, alone at the column's foot: the
        // keyboard player always reaches it.
        PropertyChanges {
            target: moveStrip
            visible: true
            y: middle.y + (moveStrip.shown ? topPanel.y + topPanel.height + 30
                                           : bottomPanel.y - 30 - moveEntry.height - 36)
            height: moveStrip.shown ? Math.max(0, bottomPanel.y - topPanel.y - topPanel.height - 60)
                                    : moveEntry.height + 36
            radius: Theme.panelRadius
        }
        AnchorChanges {
            target: moveEntry
            anchors.verticalCenter: undefined
            anchors.bottom: moveStrip.bottom
        }
        PropertyChanges {
            target: moveEntry
            anchors.bottomMargin: 18
            anchors.rightMargin: 18
            height: 84
            width: moveStrip.width - 36
        }
    }
}
