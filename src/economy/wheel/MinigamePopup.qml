import QtQuick
import Pavonex

// The lucky wheel: the ring of prize slots of the layout in use, the chip where the C++ puts it,
// the burst where it came to rest, and the spin and close buttons in the middle.
Item {
    id: popup

    property var element: null
    readonly property real ring: Math.min(width - 2 * Theme.margin, height * 0.62, 980)
    readonly property real slotSize: ring * 0.19
    // Design units of the controller's ring radius to this view's pixels.
    readonly property real unit: (ring / 2 - slotSize / 2) / 360

    MouseArea { anchors.fill: parent }
    Rectangle { anchors.fill: parent; color: Theme.scrim }

    // The title and what the next spins cost, each on a plate of its own so the lobby underneath
    // (a banner's own big words) does not show through.
    Rectangle {
        objectName: "titlePlate"
        anchors.bottom: wheel.top
        anchors.bottomMargin: Theme.margin
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 2 * Theme.margin, title.implicitWidth + 2 * Theme.margin)
        height: title.implicitHeight + Theme.gap
        radius: Theme.panelRadius / 2
        color: Theme.woodBottom
        border.color: Theme.panelBorder
        border.width: 3

        Text {
            id: title
            objectName: "title"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.parent.width - 4 * Theme.margin)
            text: "VÒNG QUAY MAY MẮN"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.gold
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontTitle
            font.bold: true
        }
    }

    Rectangle {
        objectName: "costPlate"
        anchors.top: wheel.bottom
        anchors.topMargin: Theme.gap
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 2 * Theme.margin, spinCost.implicitWidth + 2 * Theme.margin)
        height: spinCost.implicitHeight + Theme.gap
        radius: Theme.panelRadius / 2
        color: Theme.woodBottom
        border.color: Theme.panelBorder
        border.width: 3
        visible: popup.element ? popup.element.spinCostText.active : false

        Text {
            id: spinCost
            objectName: "spinCost"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.parent.width - 4 * Theme.margin)
            text: popup.element ? popup.element.spinCostText.text : ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.textLight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
        }
    }

    Item {
        id: wheel
        anchors.centerIn: parent
        width: popup.ring
        height: popup.ring

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Theme.woodMid
            border.color: Theme.gold
            border.width: 14
        }
        Rectangle {
            anchors.centerIn: parent
            width: parent.width * 0.56
            height: width
            radius: width / 2
            color: Theme.woodTop
            border.color: Theme.panelBorder
            border.width: 6
        }

        // The burst, under the slots: rays that turn out and fade, with a widening ring.
        Item {
            id: burst
            objectName: "prizeEffect"
            property var element: popup.element ? popup.element.prizeEffect : null
            readonly property real p: element ? element.progress : 0
            visible: element ? element.active : false
            width: popup.slotSize * 2.6
            height: width
            x: wheel.width / 2 + (element ? element.anchoredPosition.x : 0) * popup.unit - width / 2
            y: wheel.height / 2 - (element ? element.anchoredPosition.y : 0) * popup.unit - height / 2
            opacity: 1 - p * p
            Repeater {
                model: 10
                Rectangle {
                    required property int index
                    x: burst.width / 2 - width / 2
                    y: burst.height / 2 - height
                    width: 14
                    height: burst.height * (0.18 + 0.32 * burst.p)
                    radius: 7
                    color: index % 2 ? Theme.gold : Theme.cinnabar
                    transformOrigin: Item.Bottom
                    rotation: index * 36 + burst.p * 90
                }
            }
            Rectangle {
                anchors.centerIn: parent
                width: burst.width * (0.3 + 0.7 * burst.p)
                height: width
                radius: width / 2
                color: "transparent"
                border.color: Theme.gold
                border.width: 8
            }
        }

        Repeater {
            model: popup.element ? [popup.element.prizesVersion1, popup.element.prizesVersion2] : []
            Item {
                required property var modelData
                objectName: modelData ? modelData.objectName : ""
                property var element: modelData
                anchors.fill: parent
                visible: modelData ? modelData.active : false
                Repeater {
                    model: modelData ? modelData.items : null
                    Rectangle {
                        required property var element
                        required property int index
                        objectName: element ? element.objectName : ""
                        visible: element ? element.active : false
                        width: popup.slotSize
                        height: width
                        radius: width / 2
                        x: wheel.width / 2 + element.anchoredPosition.x * popup.unit - width / 2
                        y: wheel.height / 2 - element.anchoredPosition.y * popup.unit - height / 2
                        color: element.prizeName === "PRIZE_01" ? Theme.woodBottom
                             : element.prizeName === "PRIZE_02" ? Theme.jade
                             : element.prizeName.indexOf("SP") >= 0 ? Theme.cinnabar : Theme.paper
                        border.color: Theme.gold
                        border.width: 5
                        Text {
                            anchors.centerIn: parent
                            width: parent.width - 16
                            horizontalAlignment: Text.AlignHCenter
                            text: element ? element.label : ""
                            color: element && (element.prizeName === "PRIZE_01" || element.prizeName === "PRIZE_02"
                                               || element.prizeName.indexOf("SP") >= 0) ? Theme.textLight : Theme.textDark
                            fontSizeMode: Text.Fit
                            minimumPixelSize: 16
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSmall
                            font.bold: true
                        }
                    }
                }
            }
        }

        // The chip: a ring around the slot it stands on.
        Rectangle {
            objectName: "chip"
            property var element: popup.element ? popup.element.chip : null
            visible: element ? element.active : false
            width: popup.slotSize * 1.18
            height: width
            radius: width / 2
            x: wheel.width / 2 + (element ? element.anchoredPosition.x : 0) * popup.unit - width / 2
            y: wheel.height / 2 - (element ? element.anchoredPosition.y : 0) * popup.unit - height / 2
            color: "transparent"
            border.color: Theme.gold
            border.width: 12
            Rectangle {
                anchors.fill: parent
                anchors.margins: -6
                radius: width / 2
                color: "transparent"
                border.color: Theme.cinnabar
                border.width: 5
            }
        }

        Column {
            anchors.centerIn: parent
            spacing: Theme.gap
            ElementButton {
                element: popup.element ? popup.element.btnSpin : null
                anchors.horizontalCenter: parent.horizontalCenter
                implicitWidth: wheel.width * 0.42
                label: "QUAY"
            }
            ElementButton {
                element: popup.element ? popup.element.btnClose : null
                anchors.horizontalCenter: parent.horizontalCenter
                implicitWidth: wheel.width * 0.42
                label: "ĐÓNG"
                fillColor: Theme.buttonQuiet
            }
        }
    }
}
