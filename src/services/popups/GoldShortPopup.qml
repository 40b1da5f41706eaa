import QtQuick
import "../../platform/ui"

// The refusal for lack of gold: the message, the ways forward one under the other (relief, wheel,
// shop), and OK. Touches do not reach what lies underneath.
Item {
    id: popup

    property var element: null

    MouseArea {
        anchors.fill: parent
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.scrim
    }

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: Math.min(parent.width - 120, 900)
        height: content.implicitHeight + 140
        radius: 40
        color: Theme.paper
        border.color: "#7a4a1e"
        border.width: 8

        Column {
            id: content
            anchors.centerIn: parent
            width: card.width - 120
            spacing: 40

            Text {
                width: parent.width
                text: popup.element ? popup.element.descriptionText.text : ""
                color: Theme.textDark
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 48
            }

            Text {
                objectName: "waysTitle"
                width: parent.width
                visible: ways.visibleChildren.length > 0
                text: "Bạn có thể:"
                color: Theme.textDarkMuted
                horizontalAlignment: Text.AlignHCenter
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
            }

            Column {
                id: ways
                width: parent.width
                spacing: 28

                ElementButton {
                    width: parent.width
                    element: popup.element ? popup.element.reliefBtn : null
                    label: popup.element ? popup.element.reliefLabel : ""
                    fillColor: Theme.buttonSecondary
                }
                ElementButton {
                    width: parent.width
                    element: popup.element ? popup.element.wheelBtn : null
                    label: "VÒNG QUAY"
                    fillColor: Theme.buttonQuiet
                }
                ElementButton {
                    width: parent.width
                    element: popup.element ? popup.element.shopBtn : null
                    label: "CỬA HÀNG"
                    fillColor: Theme.buttonQuiet
                }
            }

            ElementButton {
                anchors.horizontalCenter: parent.horizontalCenter
                element: popup.element ? popup.element.okBtn : null
                label: "OK"
            }
        }
    }
}
