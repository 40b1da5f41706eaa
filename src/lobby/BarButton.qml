import QtQuick
import Pavonex
import "../platform/ui"

// One button of the lobby's bottom bar: its picture, its label and an optional count badge.
Item {
    id: barButton
    property var element: null
    property string label
    property string glyph
    property bool highlight: false
    property var badge: null
    property var badgeText: null
    objectName: element ? element.objectName : ""
    visible: element ? element.active : false
    // Wide enough for its label where the bar has the room: the bar's width shared by the shown
    // buttons.
    readonly property real room: parent && parent.parent
        ? (parent.parent.width - 40) / Math.max(1, parent.visibleChildren.length) : 148
    // A label wider than its share of a narrow bar (the type floor makes it large there) goes over
    // two lines, broken at its blank, rather than into its neighbours.
    readonly property bool twoLines: oneLine.advanceWidth + 16 > room && label.indexOf(" ") > 0
    readonly property real iconSize: twoLines ? 96 : 112
    width: Math.max(148, Math.min(labelText.implicitWidth + 16, room))
    height: labelText.y + labelText.height + 4
    scale: barTap.pressed ? Theme.pressScale : 1

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 6
        width: barButton.iconSize; height: barButton.iconSize; radius: 32
        color: barButton.highlight ? Theme.cinnabar : Theme.buttonQuiet
        border.color: Theme.panelBorder
        border.width: 3
        Text {
            anchors.centerIn: parent
            text: barButton.glyph
            color: Theme.gold
            font.pixelSize: barButton.iconSize * 0.54
        }
    }
    TextMetrics {
        id: oneLine
        text: barButton.label
        font: labelText.font
    }
    Text {
        id: labelText
        objectName: "label"
        anchors.horizontalCenter: parent.horizontalCenter
        y: barButton.iconSize + 16
        text: barButton.twoLines ? barButton.label.replace(" ", "\n") : barButton.label
        horizontalAlignment: Text.AlignHCenter
        lineHeight: 0.95
        color: Theme.textLight
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
    }
    Rectangle {
        objectName: barButton.badge ? barButton.badge.objectName : ""
        visible: barButton.badge ? barButton.badge.active : false
        x: parent.width - width - 4
        y: 0
        width: Math.max(52, badgeLabel.implicitWidth + 24)
        height: 52
        radius: 26
        color: Theme.red
        border.color: Theme.paper
        border.width: 3
        Text {
            id: badgeLabel
            anchors.centerIn: parent
            text: barButton.badgeText ? barButton.badgeText.text : ""
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            font.bold: true
        }
    }
    MouseArea {
        id: barTap
        anchors.fill: parent
        onClicked: barButton.element.click()
    }
    PressKeys {
        name: "nút " + barButton.label
        cornerRadius: 32
        onPressed: barButton.element.click()
    }
}
