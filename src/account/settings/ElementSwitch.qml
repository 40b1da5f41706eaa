import QtQuick
import Pavonex

// A labelled on/off switch bound to a toggle element; a tap anywhere on the row presses it, and so
// do Enter and Space once Tab has reached it.
Item {
    id: row

    property var element: null
    property string label: ""
    readonly property bool on: element ? element.isOn : false

    objectName: element ? element.objectName : ""
    visible: element ? element.active : false
    implicitWidth: 820
    implicitHeight: 120
    activeFocusOnTab: visible
    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: on
    Accessible.focusable: true
    Accessible.onToggleAction: flip()
    Accessible.onPressAction: flip()
    function flip() { if (row.element) row.element.click() }
    Keys.onReturnPressed: flip()
    Keys.onEnterPressed: flip()
    Keys.onSpacePressed: flip()

    Rectangle {
        visible: row.activeFocus
        anchors.fill: parent
        anchors.margins: -Theme.focusRingGap
        radius: Theme.buttonRadius
        color: "transparent"
        border.color: Theme.focusRing
        border.width: Theme.focusRingWidth
    }

    // The label takes what the switch leaves, its type made smaller (not below the floor) where a
    // long one would run into the switch.
    Text {
        objectName: "switchLabel"
        anchors.left: parent.left
        anchors.right: track.left
        anchors.rightMargin: Theme.gap
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        color: Theme.textLight
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Theme.leastFont
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontHeading
    }

    // The wider of the two state words, so the track keeps one width and its word always has
    // room beside the knob, whatever the type's floor.
    TextMetrics {
        id: stateWords
        font: stateText.font
        text: "BẬT"
    }
    TextMetrics {
        id: stateWordsOff
        font: stateText.font
        text: "TẮT"
    }

    Rectangle {
        id: track
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(190, 10 + 76 + 12 + Math.max(stateWords.width, stateWordsOff.width) + 24)
        height: 96
        radius: height / 2
        color: row.on ? Theme.jadeLight : Theme.buttonQuiet
        border.color: Theme.panelBorder
        border.width: Theme.panelBorderWidth

        Rectangle {
            objectName: "switchKnob"
            width: 76
            height: 76
            radius: 38
            anchors.verticalCenter: parent.verticalCenter
            // Slides on a flip; a track made wider by the type's floor moves it at once.
            property real travel: row.on ? 1 : 0
            Behavior on travel {
                NumberAnimation { duration: Theme.quick }
            }
            x: 10 + travel * (parent.width - width - 20)
            color: Theme.paper
        }
        Text {
            id: stateText
            objectName: "switchState"
            anchors.verticalCenter: parent.verticalCenter
            x: row.on ? 24 : parent.width - width - 24
            text: row.on ? "BẬT" : "TẮT"
            color: Theme.textLight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            font.bold: true
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: row.flip()
    }
}
