import QtQuick
import "../../platform/ui"

// A dimmed screen with a card: the description and the buttons the popup shows. Touches do not
// reach what lies underneath.
Item {
    id: popup

    property var element: null

    MouseArea {
        anchors.fill: parent
    }

    Rectangle {
        anchors.fill: parent
        color: "#a6000000"
    }

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: Math.min(parent.width - 120, 900)
        height: content.implicitHeight + 140
        radius: 40
        color: "#f6e7c8"
        border.color: "#7a4a1e"
        border.width: 8

        Column {
            id: content
            anchors.centerIn: parent
            width: card.width - 120
            spacing: 64

            Text {
                width: parent.width
                text: popup.element ? popup.element.descriptionText.text : ""
                color: "#3b2414"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.family: "DejaVu Sans"
                font.pixelSize: 48
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 48

                ElementButton {
                    element: popup.element ? popup.element.okBtn : null
                    label: "OK"
                }
                ElementButton {
                    element: popup.element ? popup.element.yesBtn : null
                    label: "ĐỒNG Ý"
                }
                ElementButton {
                    element: popup.element ? popup.element.cancelBtn : null
                    label: "HỦY"
                    fillColor: "#6d5a45"
                }
            }
        }
    }
}
