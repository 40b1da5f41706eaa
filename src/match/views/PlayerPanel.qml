import QtQuick
import Pavonex

// A player panel: avatar with the turn ring around it, name, total time and, while the player is
// to move, the seconds left for the move beside it; the pulsing last seconds, and the tray of
// pieces the player captured. A tap on the avatar opens the profile.
Item {
    id: panel

    property var element: null
    property var tray: null
    property bool atTop: false

    objectName: element ? element.objectName : ""
    visible: element ? element.active : false

    Rectangle {
        anchors.fill: parent
        radius: Theme.panelRadius
        color: Theme.panel
        border.color: element && element.counting ? Theme.gold : Theme.panelBorder
        border.width: element && element.counting ? 8 : Theme.panelBorderWidth
    }

    Item {
        id: avatarBox
        width: parent.height - 40
        height: width
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.verticalCenter: parent.verticalCenter

        // The turn ring: drains over the turn time.
        RingGauge {
            id: ring
            objectName: "loadingRoundTime"
            anchors.fill: parent
            visible: panel.element ? panel.element.loadingRoundTime.active : false
            fill: panel.element ? panel.element.loadingRoundTime.fillAmount : 1
            // Red for the last 30 % of the turn. The colour follows a flag that flips once a
            // turn, so a step of the ring does not read a colour from its text again.
            readonly property bool low: fill <= 0.3
            color: low ? "#e5654f" : "#7bc96f"
            lineWidth: 12
            inset: 8
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: 18
            radius: width / 2
            color: Theme.paperDeep
            clip: true
            Image {
                objectName: "avatar"
                anchors.fill: parent
                // Kept rasterised for the run: the same players' pictures open the next match too.
                source: panel.element ? "image://art/" + panel.element.avatar.source + ".svg" : ""
                sourceSize: Qt.size(width, height)
            }
        }
        MouseArea {
            objectName: "avatarButton"
            property var element: panel.element ? panel.element.avatarButton : null
            anchors.fill: parent
            onClicked: element.click()
            // The keyboard and a screen reader open the profile too.
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: "nút Hồ sơ " + (panel.element ? panel.element.displayName.text : "")
            Accessible.onPressAction: element.click()
            Keys.onReturnPressed: element.click()
            Keys.onEnterPressed: element.click()
            Keys.onSpacePressed: element.click()
            Rectangle {
                visible: parent.activeFocus
                anchors.fill: parent
                radius: width / 2
                color: "transparent"
                border.color: Theme.focusRing
                border.width: Theme.focusRingWidth
            }
        }
    }

    Column {
        anchors.left: avatarBox.right
        anchors.leftMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        width: 340
        spacing: 8
        Text {
            objectName: "displayName"
            width: parent.width
            elide: Text.ElideRight
            text: panel.element ? panel.element.displayName.text : ""
            color: Theme.textLight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            font.bold: true
        }
        Row {
            spacing: 16
            Text {
                objectName: "totalTime"
                anchors.verticalCenter: parent.verticalCenter
                text: panel.element ? panel.element.totalTime.text : ""
                color: panel.element && panel.element.counting ? Theme.gold : Theme.textLight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontHeading
                font.bold: true
            }
            // The seconds left for this move, all through the turn.
            Rectangle {
                id: turnChip
                objectName: "turnClock"
                readonly property var clock: panel.element ? panel.element.turnClock : null
                readonly property bool low: clock ? parseInt(clock.text) <= 10 : false
                anchors.verticalCenter: parent.verticalCenter
                visible: clock ? clock.active : false
                width: turnRow.implicitWidth + 28
                height: 60
                radius: 30
                color: low ? Theme.negative : "#2b1a0e"
                border.color: Theme.gold
                border.width: 3
                Row {
                    id: turnRow
                    anchors.centerIn: parent
                    spacing: 8
                    Text {
                        anchors.baseline: turnSeconds.baseline
                        text: "NƯỚC"
                        color: Theme.paper
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                    }
                    Text {
                        id: turnSeconds
                        text: turnChip.clock ? turnChip.clock.text : ""
                        color: Theme.textLight
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                        font.bold: true
                    }
                }
            }
        }
    }

    // The last seconds of the turn.
    Text {
        objectName: "lastTime"
        anchors.centerIn: avatarBox
        visible: panel.element ? panel.element.lastTime.active : false
        scale: panel.element ? panel.element.lastTime.scale : 1
        text: panel.element ? panel.element.lastTime.text : ""
        color: Theme.negative
        style: Text.Outline
        styleColor: "#000000"
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontTitle
        font.bold: true
    }

    CapturedTray {
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - avatarBox.width - 420
        height: parent.height - 40
        element: panel.tray
    }
}
