import QtQuick
import QtQuick.Window
import Pavonex

// The match screen: the opponent's panel above the board, the player's below, the controls at
// the bottom, and above everything the effects, the chat bubbles, the questions and the result.
Item {
    id: scene

    property var element: null
    readonly property real w: width
    readonly property real boardWidth: Math.min(width - 40, 1040)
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

        // Top bar.
        Item {
            id: topBar
            anchors.top: parent.top
            anchors.topMargin: 24
            anchors.left: parent.left
            anchors.right: parent.right
            height: 110
            ElementButton {
                anchors.left: parent.left
                anchors.leftMargin: Theme.margin
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 220
                implicitHeight: 96
                element: scene.element ? scene.element.btnBack : null
                label: "THOÁT"
                labelSize: Theme.fontCaption
                fillColor: Theme.buttonQuiet
            }
            Text {
                objectName: "gameTitle"
                anchors.centerIn: parent
                text: scene.element ? scene.element.gameTitle.text : ""
                color: Theme.gold
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontHeading
                font.bold: true
            }
            ElementButton {
                anchors.right: parent.right
                anchors.rightMargin: Theme.margin
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 200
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
            anchors.left: parent.left
            anchors.right: parent.right

            Column {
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
            anchors.horizontalCenter: parent.horizontalCenter
            height: 110
            spacing: 20
            ElementButton {
                implicitWidth: 245
                element: scene.element ? scene.element.btnSurrender : null
                label: "ĐẦU HÀNG"
                labelSize: Theme.fontCaption
            }
            ElementButton {
                implicitWidth: 245
                element: scene.element ? scene.element.btnDraw : null
                // An offer waiting for its answer takes no second press.
                label: scene.element && !scene.element.btnDraw.interactable ? "ĐANG CHỜ…" : "CẦU HOÀ"
                labelSize: Theme.fontCaption
                fillColor: Theme.buttonSecondary
            }
            ElementButton {
                implicitWidth: 245
                element: scene.element ? scene.element.btnChat : null
                label: "CHAT"
                labelSize: Theme.fontCaption
                fillColor: Theme.buttonQuiet
            }
            ElementButton {
                implicitWidth: 245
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
            anchors.horizontalCenter: parent.horizontalCenter
            width: scene.boardWidth
            height: shown ? 84 : 0
            radius: height / 2
            color: Theme.panel
            border.color: Theme.panelBorder
            border.width: Theme.panelBorderWidth

            Text {
                anchors.centerIn: parent
                visible: moves.count === 0
                text: "Chưa có nước đi"
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
            }
            // Every full move of the game is made (a few hundred small texts at most), so the
            // strip's length is known exactly and its end is always the newest move.
            Flickable {
                id: moves
                readonly property int count: fullMoves.count
                anchors.fill: parent
                anchors.leftMargin: 36
                anchors.rightMargin: 36
                clip: true
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                contentWidth: row.width
                contentHeight: height
                function showNewest() { contentX = Math.max(0, contentWidth - width) }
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
            x: (parent.width - width) / 2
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
            x: (parent.width - width) / 2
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
                        source: "qrc:/assets/" + modelData.source + ".svg"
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

    ChatPanel {
        id: chatPanel
        element: scene.element ? scene.element.chat : null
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
        secondLabel: "VỀ SẢNH"
    }
    // The same for a watcher or a challenger, who only goes back.
    ResultCard {
        element: scene.element ? scene.element.endGameNotifyPopup : null
        firstLabel: "VỀ SẢNH"
    }
}
