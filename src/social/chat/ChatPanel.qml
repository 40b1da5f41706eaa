import QtQuick
import Pavonex

// The chat panel of the match screen: the history of received messages above a chooser of emoji
// or canned phrases. Sending draws nothing; what comes back from the server is drawn.
Item {
    id: chatView

    property var element: null
    objectName: element ? element.objectName : ""
    anchors.fill: parent

    Item {
        id: panel
        objectName: "chatPanel"
        anchors.fill: parent
        visible: chatView.element ? chatView.element.chatPanel.active : false

        // Whether the panel has ever shown: its parts (the history, the emoji and the phrases)
        // are made on its first show, the match screen opens without them.
        property bool used: false
        onVisibleChanged: if (visible) used = true

        Loader {
            anchors.fill: parent
            active: panel.used
            sourceComponent: Item {
                MouseArea {
                    anchors.fill: parent
                    onClicked: chatView.element.OnClickCloseChatPanel()
                }
                Rectangle { anchors.fill: parent; color: "#80000000" }

                Rectangle {
                    id: sheet
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 1100
                    radius: Theme.panelRadius
                    color: Theme.panel
                    border.color: Theme.panelBorder
                    border.width: Theme.panelBorderWidth
                    MouseArea { anchors.fill: parent }

                    ListView {
                        id: history
                        objectName: "history"
                        anchors.top: parent.top
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.margins: 40
                        height: 360
                        clip: true
                        spacing: 12
                        model: chatView.element ? chatView.element.history.items : null
                        onCountChanged: positionViewAtEnd()
                        delegate: ChatBubble {
                            width: history.width
                        }
                    }

                    Item {
                        objectName: "chooseItemPanel"
                        anchors.top: history.bottom
                        anchors.topMargin: 20
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 40
                        visible: chatView.element ? chatView.element.chooseItemPanel.active : false

                        Row {
                            id: tabs
                            spacing: 24
                            ElementButton {
                                element: chatView.element ? chatView.element.btnEmojiTab : null
                                label: "BIỂU CẢM"
                                fillColor: chatView.element && chatView.element.emojiPanel.active ? Theme.buttonPrimary : Theme.buttonQuiet
                            }
                            ElementButton {
                                element: chatView.element ? chatView.element.btnPhraseTab : null
                                label: "CÂU NÓI"
                                fillColor: chatView.element && chatView.element.phrasePanel.active ? Theme.buttonPrimary : Theme.buttonQuiet
                            }
                        }
                        ElementButton {
                            anchors.right: parent.right
                            element: chatView.element ? chatView.element.btnClose : null
                            label: "ĐÓNG"
                            fillColor: Theme.buttonQuiet
                        }

                        Grid {
                            id: emojiGrid
                            objectName: "emojiPanel"
                            // Whether the chooser has ever shown: its pictures are decoded on its first show.
                            property bool used: false
                            onVisibleChanged: if (visible) used = true
                            anchors.top: tabs.bottom
                            anchors.topMargin: 32
                            anchors.horizontalCenter: parent.horizontalCenter
                            columns: 6
                            spacing: 24
                            visible: chatView.element ? chatView.element.emojiPanel.active : false
                            Repeater {
                                model: chatView.element ? chatView.element.emojis : null
                                delegate: Item {
                                    required property var element
                                    required property int index
                                    objectName: element ? element.objectName : ""
                                    width: 130
                                    height: 130
                                    Rectangle { anchors.fill: parent; radius: 24; color: Theme.buttonQuiet }
                                    Image {
                                        anchors.fill: parent
                                        anchors.margins: 12
                                        source: emojiGrid.used ? "qrc:/assets/emoji/" + parent.index + ".svg" : ""
                                        sourceSize: Qt.size(width, height)
                                    }
                                    MouseArea { anchors.fill: parent; onClicked: parent.element.click() }
                                }
                            }
                        }

                        Column {
                            objectName: "phrasePanel"
                            anchors.top: tabs.bottom
                            anchors.topMargin: 24
                            anchors.left: parent.left
                            anchors.right: parent.right
                            spacing: 8
                            visible: chatView.element ? chatView.element.phrasePanel.active : false
                            Flow {
                                width: parent.width
                                spacing: 14
                                Repeater {
                                    model: chatView.element ? chatView.element.phrases : null
                                    delegate: Rectangle {
                                        required property var element
                                        required property int index
                                        objectName: element ? element.objectName : ""
                                        width: phrase.implicitWidth + 40
                                        height: 76
                                        radius: 20
                                        color: element && element.isOn ? Theme.gold : Theme.paper
                                        Text {
                                            id: phrase
                                            anchors.centerIn: parent
                                            text: chatView.element ? chatView.element.phraseText(parent.index) : ""
                                            color: Theme.textDark
                                            font.family: Theme.fontFamily
                                            font.pixelSize: Theme.fontCaption
                                        }
                                        MouseArea { anchors.fill: parent; onClicked: parent.element.click() }
                                    }
                                }
                            }
                            ElementButton {
                                anchors.right: parent.right
                                element: chatView.element ? chatView.element.btnSend : null
                                label: "GỬI"
                            }
                        }
                    }
                }
            }
        }
    }
}
