import QtQuick
import Pavonex
import "../../platform/ui"

// A stand-alone rules panel: one game's rules, a "do not show again" switch and a close button.
Item {
    id: panel

    property var element: null

    MouseArea {
        anchors.fill: parent
    }
    Rectangle {
        anchors.fill: parent
        color: Theme.scrim
    }
    ReadingCard {
        anchors.fill: parent
        anchors.margins: Theme.margin
        title: "LUẬT CHƠI"
        body: panel.element ? panel.element.txtRules.text : ""
        footer: [
            ElementButton {
                width: 460
                element: panel.element ? panel.element.remember : null
                label: panel.element && panel.element.remember.isOn ? "✓ ĐÃ HIỂU" : "ĐỪNG HIỆN LẠI"
                fillColor: panel.element && panel.element.remember.isOn ? Theme.jade : Theme.buttonQuiet
            },
            ElementButton {
                width: 360
                element: panel.element ? panel.element.btnClose : null
                label: "ĐÓNG"
                fillColor: Theme.buttonPrimary
            }
        ]
    }
}
