import QtQuick
import Pavonex
import "../platform/ui"

// A game's stake choice: the five levels (those the server offers) and the explanation.
Item {
    id: choice
    property var element: null
    // The lobby's free band between the user info bar and the bottom bar.
    property real topEdge: 0
    property real bottomEdge: height
    property string title
    property string otherTitle
    property color accent
    objectName: element ? element.objectName : ""
    visible: element ? element.active : false
    anchors.fill: parent
    // A match is near: its screen is made ready while the player picks a stake.
    onVisibleChanged: if (visible && Window.window && Window.window.prepareMatchScreen) Window.window.prepareMatchScreen()

    readonly property var levelTitles: ["TÂN BINH", "PHỔ THÔNG", "CAO THỦ", "TINH ANH", "ĐẠI SƯ"]
    readonly property var stakes: ["1.000", "3.000", "8.000", "30.000", "125.000"]
    readonly property var leastGold: ["2.000", "6.000", "16.000", "60.000", "250.000"]

    // Touches below the bars do not reach the lobby.
    MouseArea {
        x: 0; y: choice.topEdge
        width: parent.width
        height: choice.bottomEdge - y
    }
    Rectangle {
        x: 0; y: choice.topEdge + 20
        width: parent.width
        height: choice.bottomEdge - y
        color: "#e6241509"
    }
    Rectangle {
        id: card
        // Marks the panel's card for the width checks; no name, so automation paths stay as they were.
        readonly property bool panelCard: true
        // The keyboard comes to the stakes when the choice opens; the lobby's bars stay in reach.
        FocusTrap {
            active: choice.visible && !tutorial.visible
            holdsTab: false
        }
        anchors.horizontalCenter: parent.horizontalCenter
        y: choice.topEdge + 50
        width: Math.min(parent.width - 2 * Theme.margin, Theme.readableWidth)
        height: choice.bottomEdge - y - 30
        radius: Theme.panelRadius
        color: Theme.panel
        border.color: Theme.panelBorder
        border.width: Theme.panelBorderWidth

        Text {
            id: choiceTitle
            anchors.horizontalCenter: parent.horizontalCenter
            y: 40
            text: choice.title
            color: Theme.gold
            style: Text.Outline
            styleColor: "#2b1a0e"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontTitle
            font.bold: true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: choiceTitle.bottom
            anchors.topMargin: 6
            text: "Chọn sàn đấu"
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
        }

        Column {
            id: levels
            objectName: "buttonParent"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 220
            spacing: 26
            Repeater {
                model: choice.element ? choice.element.levels : null
                delegate: Rectangle {
                    id: level
                    required property var element
                    required property int index
                    objectName: element ? element.objectName : ""
                    visible: element ? element.active : false
                    width: card.width - 100
                    height: 150
                    radius: 34
                    scale: levelTap.pressed ? Theme.pressScale : 1
                    gradient: Gradient {
                        GradientStop { position: 0; color: Qt.lighter(choice.accent, 1.15 + 0.05 * level.index) }
                        GradientStop { position: 1; color: Qt.darker(choice.accent, 1.5) }
                    }
                    border.color: Theme.gold
                    border.width: 4
                    Row {
                        x: 34
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        Repeater {
                            model: level.index + 1
                            Text { text: "★"; color: Theme.gold; font.pixelSize: Theme.fontAtLeast(38) }
                        }
                    }
                    Text {
                        anchors.centerIn: parent
                        text: choice.levelTitles[level.index]
                        color: Theme.textLight
                        style: Text.Outline
                        styleColor: "#2b1a0e"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontHeading
                        font.bold: true
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: 34
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Cược " + choice.stakes[level.index]
                        color: Theme.paper
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                    }
                    MouseArea {
                        id: levelTap
                        anchors.fill: parent
                        onClicked: level.element.click()
                    }
                    PressKeys {
                        name: "nút " + Theme.spokenLabel(choice.levelTitles[level.index]) + ", cược "
                              + choice.stakes[level.index]
                        cornerRadius: level.radius
                        onPressed: level.element.click()
                    }
                }
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 40
            spacing: 30
            ElementButton {
                element: choice.element ? choice.element.btnOtherGame : null
                width: Math.max(420, implicitWidth)
                label: choice.otherTitle
                fillColor: Theme.buttonQuiet
            }
            ElementButton {
                element: choice.element ? choice.element.btnVuotAi : null
                width: 420
                label: "Vượt ải"
                fillColor: Theme.buttonQuiet
            }
        }
    }

    // The explanation of a level, shown the first time it is chosen.
    Item {
        id: tutorial
        objectName: "tutorial"
        property var element: choice.element ? choice.element.tutorial : null
        anchors.fill: parent
        visible: element ? element.active : false

        MouseArea { anchors.fill: parent }
        Rectangle { anchors.fill: parent; color: Theme.scrim }
        FocusTrap {
            active: tutorial.visible
            first: playButton
        }
        Rectangle {
            anchors.centerIn: parent
            width: parent.width - 120
            height: tutorialColumn.implicitHeight + 120
            radius: Theme.panelRadius
            color: Theme.paper
            border.color: "#7a4a1e"
            border.width: 8

            Column {
                id: tutorialColumn
                anchors.centerIn: parent
                width: parent.width - 110
                spacing: 36
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: choice.element ? choice.title + " · " + choice.levelTitles[choice.element.m_timeType] : ""
                    color: Theme.red
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontHeading
                    font.bold: true
                }
                Repeater {
                    model: choice.element ? choice.element.texts : null
                    delegate: Text {
                        required property var element
                        objectName: element ? element.objectName : ""
                        visible: element ? element.active : false
                        width: tutorialColumn.width
                        text: element ? element.text : ""
                        wrapMode: Text.Wrap
                        color: Theme.textDark
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        lineHeight: 1.15
                    }
                }
                Item {
                    objectName: "remember"
                    property var element: choice.element ? choice.element.remember : null
                    width: parent.width
                    height: 80
                    Row {
                        spacing: 24
                        anchors.verticalCenter: parent.verticalCenter
                        Rectangle {
                            width: 64; height: 64; radius: 14
                            color: "white"
                            border.color: Theme.textDarkMuted
                            border.width: 4
                            Text {
                                anchors.centerIn: parent
                                visible: choice.element ? choice.element.remember.isOn : false
                                text: "✔"
                                color: Theme.jade
                                font.pixelSize: 50
                                font.bold: true
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Không hiện lại giải thích này"
                            color: Theme.textDarkMuted
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSmall
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: parent.element.click()
                    }
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 40
                    ElementButton {
                        element: choice.element ? choice.element.btnClose : null
                        width: 340
                        label: "Đóng"
                        fillColor: Theme.buttonQuiet
                    }
                    ElementButton {
                        id: playButton
                        element: choice.element ? choice.element.btnDone : null
                        width: 340
                        label: "CHƠI"
                    }
                }
            }
        }
    }

    // Toasts of the popup (not enough gold).
    PopupLayer {
        element: choice.element
    }
}
