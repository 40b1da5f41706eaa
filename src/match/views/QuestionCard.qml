import QtQuick
import Pavonex

// A question of the match screen over a dim: its text and two answer buttons.
Item {
    id: card

    property var element: null
    property string firstLabel: ""
    property string secondLabel: ""
    property color firstColor: Theme.buttonSecondary
    property color secondColor: Theme.buttonPrimary
    property string heading: ""

    objectName: element ? element.objectName : ""
    visible: element ? element.active : false
    anchors.fill: parent

    // Whether the question has ever been asked: its card is made on its first show, most
    // matches ask few of the screen's questions.
    property bool used: false
    onVisibleChanged: if (visible) used = true

    Loader {
        anchors.fill: parent
        active: card.used
        sourceComponent: Item {
            MouseArea { anchors.fill: parent }
            Rectangle { anchors.fill: parent; color: Theme.scrim }
            // The keyboard goes to the answers when the question is asked, and stays with them.
            FocusTrap { active: card.visible }

            Rectangle {
                anchors.centerIn: parent
                width: Math.min(parent.width - 120, 900)
                height: content.implicitHeight + 120
                radius: Theme.panelRadius
                color: Theme.paper
                border.color: Theme.panelBorder
                border.width: 8

                Column {
                    id: content
                    anchors.centerIn: parent
                    width: parent.width - 100
                    spacing: 56
                    Text {
                        visible: card.heading !== ""
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: card.heading
                        color: Theme.textDarkMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                    }
                    Text {
                        objectName: "title"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: card.element ? card.element.title.text : ""
                        color: Theme.textDark
                        font.family: Theme.fontFamily
                        font.pixelSize: card.heading !== "" ? Theme.fontTitle : Theme.fontBody
                        font.bold: card.heading !== ""
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 40
                        ElementButton {
                            element: card.element ? card.element.btnFirst : null
                            label: card.firstLabel
                            fillColor: card.firstColor
                        }
                        ElementButton {
                            element: card.element ? card.element.btnSecond : null
                            label: card.secondLabel
                            fillColor: card.secondColor
                        }
                    }
                }
            }
        }
    }
}
