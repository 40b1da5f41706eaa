import QtQuick
import Pavonex
import "../match/views"

// What a level adds over the match screen: the hint's question, the level's result and the
// spinner while a start or a hint is asked for.
Item {
    id: overlay
    property var mode: null
    anchors.fill: parent

    QuestionCard {
        element: overlay.mode ? overlay.mode.hintQuestion : null
        firstLabel: "KHÔNG"
        secondLabel: "XEM (−1 SAO)"
        firstColor: Theme.buttonQuiet
    }

    // How the attempt ended.
    Item {
        id: result
        readonly property var element: overlay.mode ? overlay.mode.levelResult : null
        objectName: "levelResult"
        visible: element ? element.active : false
        anchors.fill: parent
        MouseArea { anchors.fill: parent }
        Rectangle { anchors.fill: parent; color: Theme.scrim }
        Rectangle {
            anchors.centerIn: parent
            width: Math.min(parent.width - 80, 940)
            height: content.implicitHeight + 100
            radius: Theme.panelRadius
            color: Theme.paper
            border.color: Theme.panelBorder
            border.width: 8
            Column {
                id: content
                anchors.centerIn: parent
                width: parent.width - 80
                spacing: 28
                Text {
                    objectName: "title"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: result.element ? result.element.title.text : ""
                    color: result.element && result.element.cleared ? Theme.red : Theme.textDark
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontTitle
                    font.bold: true
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: overlay.mode ? overlay.mode.levelTitle.text : ""
                    color: Theme.textDarkMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                    font.bold: true
                }
                LevelStars {
                    objectName: "stars"
                    visible: result.element ? result.element.cleared : false
                    anchors.horizontalCenter: parent.horizontalCenter
                    stars: result.element ? result.element.stars : 0
                    size: 120
                }
                Text {
                    objectName: "reason"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: result.element ? result.element.reason.text : ""
                    color: Theme.textDark
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                }
                // The first clear's gold.
                Row {
                    objectName: "rewardText"
                    visible: result.element ? result.element.rewardText.text !== "" : false
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 16
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: (result.element ? result.element.rewardText.text : "") + " HUY CHƯƠNG"
                        color: Theme.jade
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontHeading
                        font.bold: true
                    }
                }
                // The next level and the retry side by side (the retry alone after a failure),
                // the way back to the ladder under them.
                Column {
                    readonly property real half: (width - 20) / 2
                    width: parent.width
                    spacing: 20
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 20
                        ElementButton {
                            width: parent.parent.half
                            element: result.element ? result.element.btnNext : null
                            label: "ẢI TIẾP"
                        }
                        ElementButton {
                            width: parent.parent.half
                            element: result.element ? result.element.btnRetry : null
                            label: "CHƠI LẠI"
                            fillColor: Theme.buttonSecondary
                        }
                    }
                    ElementButton {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: parent.half
                        element: result.element ? result.element.btnLadder : null
                        label: "DANH SÁCH ẢI"
                        fillColor: Theme.buttonQuiet
                    }
                }
            }
        }
    }

    LevelSpinner {
        element: overlay.mode ? overlay.mode.spinner : null
    }
}
