import QtQuick
import Pavonex

// The two gem packs sold through the store, each buy button with its price.
Row {
    id: packs

    property var pack20: null
    property var pack50: null
    property string price20: ""
    property string price50: ""

    spacing: Theme.gap
    height: 330

    Repeater {
        model: [{ button: packs.pack20, gems: "20", price: packs.price20 },
                { button: packs.pack50, gems: "50", price: packs.price50 }]
        Rectangle {
            required property var modelData
            width: (packs.width - packs.spacing) / 2
            height: packs.height
            radius: Theme.panelRadius
            color: Theme.woodMid
            border.color: Theme.gold
            border.width: Theme.panelBorderWidth

            // A gem: a cut stone in lacquer gold.
            Rectangle {
                id: gem
                anchors.top: parent.top
                anchors.topMargin: Theme.gap * 1.5
                anchors.horizontalCenter: parent.horizontalCenter
                width: 70
                height: 70
                rotation: 45
                color: Theme.gold
                border.color: Qt.darker(Theme.gold, 1.6)
                border.width: 5
            }
            Text {
                id: amount
                anchors.top: gem.bottom
                anchors.topMargin: Theme.gap
                anchors.horizontalCenter: parent.horizontalCenter
                text: modelData.gems + " KNB"
                color: Theme.textLight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontHeading
                font.bold: true
            }
            ElementButton {
                element: modelData.button
                anchors.bottom: parent.bottom
                anchors.bottomMargin: Theme.gap
                anchors.horizontalCenter: parent.horizontalCenter
                implicitWidth: parent.width - 2 * Theme.gap
                labelSize: Theme.fontSmall
                label: "MUA · " + modelData.price
            }
        }
    }
}
