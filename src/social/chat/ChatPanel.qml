import QtQuick
import Pavonex

// The chat panel of the match screen: a sheet docked at the bottom edge with the history of
// received messages above a chooser of emoji or canned phrases. Sending draws nothing; what comes
// back from the server is drawn. The game goes on while it is open: the sheet covers only the
// controls under the board, and the match screen makes room for it (sheetHeight) so that both
// panels with their clocks and every piece stay in sight and the board stays playable.
Item {
    id: chatView

    property var element: null
    readonly property bool open: element ? element.chatPanel.active : false
    // How much of the screen's bottom the open sheet takes, in canvas units.
    readonly property real sheetHeight: 480

    objectName: element ? element.objectName : ""
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    width: Math.min(parent.width, 1080)
    height: sheetHeight
    visible: open

    Item {
        id: panel
        objectName: "chatPanel"
        anchors.fill: parent
        visible: chatView.open

        // Whether the panel has ever shown: its parts (the history, the emoji and the phrases)
        // are made on its first show, the match screen opens without them.
        property bool used: false
        onVisibleChanged: if (visible) used = true

        Loader {
            anchors.fill: parent
            active: panel.used
            sourceComponent: Rectangle {
                id: sheet
                radius: Theme.panelRadius
                // Solid: the controls it covers do not show through.
                color: Qt.rgba(Theme.panel.r, Theme.panel.g, Theme.panel.b, 1)
                border.color: Theme.panelBorder
                border.width: Theme.panelBorderWidth
                // Presses on the sheet stay on it.
                MouseArea { anchors.fill: parent }

                ListView {
                    id: history
                    objectName: "history"
                    anchors.top: parent.top
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.topMargin: 20
                    anchors.leftMargin: 30
                    anchors.rightMargin: 30
                    // The newest message in full; the older ones a swipe up.
                    height: 134
                    clip: true
                    model: chatView.element ? chatView.element.history.items : null
                    onCountChanged: positionViewAtEnd()
                    onHeightChanged: positionViewAtEnd()
                    delegate: Item {
                        required property var element
                        width: history.width
                        height: history.height
                        ChatBubble {
                            element: parent.element
                            width: parent.width
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }

                Item {
                    objectName: "chooseItemPanel"
                    anchors.top: history.bottom
                    anchors.topMargin: 14
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.leftMargin: 24
                    anchors.rightMargin: 24
                    anchors.bottomMargin: 20
                    visible: chatView.element ? chatView.element.chooseItemPanel.active : false

                    Row {
                        id: tabs
                        spacing: 16
                        ElementButton {
                            implicitWidth: 230
                            implicitHeight: 88
                            element: chatView.element ? chatView.element.btnEmojiTab : null
                            label: "BIỂU CẢM"
                            labelSize: Theme.fontCaption
                            fillColor: chatView.element && chatView.element.emojiPanel.active ? Theme.buttonPrimary : Theme.buttonQuiet
                        }
                        ElementButton {
                            implicitWidth: 230
                            implicitHeight: 88
                            element: chatView.element ? chatView.element.btnPhraseTab : null
                            label: "CÂU NÓI"
                            labelSize: Theme.fontCaption
                            fillColor: chatView.element && chatView.element.phrasePanel.active ? Theme.buttonPrimary : Theme.buttonQuiet
                        }
                    }
                    Row {
                        anchors.right: parent.right
                        spacing: 16
                        ElementButton {
                            implicitWidth: 200
                            implicitHeight: 88
                            element: chatView.element ? chatView.element.btnSend : null
                            // Sends the chosen phrase: there only with the phrases.
                            visible: chatView.element ? chatView.element.phrasePanel.active : false
                            label: "GỬI"
                            labelSize: Theme.fontCaption
                        }
                        ElementButton {
                            implicitWidth: 200
                            implicitHeight: 88
                            element: chatView.element ? chatView.element.btnClose : null
                            label: "ĐÓNG"
                            labelSize: Theme.fontCaption
                            fillColor: Theme.buttonQuiet
                        }
                    }

                    // Every emoji in two rows across the sheet.
                    Grid {
                        id: emojiGrid
                        objectName: "emojiPanel"
                        // Whether the chooser has ever shown: its pictures are decoded on its first show.
                        property bool used: false
                        onVisibleChanged: if (visible) used = true
                        readonly property int rows: 2
                        readonly property int perRow: Math.ceil((chatView.element ? chatView.element.emojis.count : 0) / rows)
                        readonly property real cell: Math.min(90, (parent.width - (perRow - 1) * spacing) / Math.max(1, perRow))
                        anchors.top: tabs.bottom
                        anchors.topMargin: 16
                        anchors.horizontalCenter: parent.horizontalCenter
                        columns: perRow
                        spacing: 8
                        visible: chatView.element ? chatView.element.emojiPanel.active : false
                        Repeater {
                            model: chatView.element ? chatView.element.emojis : null
                            delegate: Item {
                                required property var element
                                required property int index
                                objectName: element ? element.objectName : ""
                                width: emojiGrid.cell
                                height: emojiGrid.cell
                                scale: emojiTap.pressed ? Theme.pressScale : 1
                                Rectangle { anchors.fill: parent; radius: 20; color: Theme.buttonQuiet }
                                Image {
                                    anchors.fill: parent
                                    anchors.margins: 8
                                    source: emojiGrid.used ? "qrc:/assets/emoji/" + parent.index + ".svg" : ""
                                    sourceSize: Qt.size(width, height)
                                }
                                MouseArea { id: emojiTap; anchors.fill: parent; onClicked: parent.element.click() }
                            }
                        }
                    }

                    // The ten phrases, a swipe away when they do not all fit.
                    Flickable {
                        objectName: "phrasePanel"
                        anchors.top: tabs.bottom
                        anchors.topMargin: 16
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        clip: true
                        contentHeight: phraseFlow.height
                        boundsBehavior: Flickable.StopAtBounds
                        visible: chatView.element ? chatView.element.phrasePanel.active : false
                        Flow {
                            id: phraseFlow
                            width: parent.width
                            spacing: 10
                            Repeater {
                                model: chatView.element ? chatView.element.phrases : null
                                delegate: Rectangle {
                                    required property var element
                                    required property int index
                                    objectName: element ? element.objectName : ""
                                    width: phrase.implicitWidth + 28
                                    height: 56
                                    radius: 20
                                    color: element && element.isOn ? Theme.gold : Theme.paper
                                    Text {
                                        id: phrase
                                        anchors.centerIn: parent
                                        text: chatView.element ? chatView.element.phraseText(parent.index) : ""
                                        color: Theme.textDark
                                        font.family: Theme.fontFamily
                                        font.pixelSize: Theme.fontAtLeast(28)
                                    }
                                    MouseArea { anchors.fill: parent; onClicked: parent.element.click() }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
