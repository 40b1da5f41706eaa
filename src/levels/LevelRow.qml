import QtQuick
import Pavonex
import "../platform/ui"

// One rung of the ladder: the level's number in a medallion, its title and moves allowed, and its
// stars, or a lock while it is not open. The tap is the level's own.
Rectangle {
    id: row
    required property var element
    objectName: element ? element.objectName : ""
    readonly property bool open: element ? element.open : false
    readonly property bool next: open && element && element.stars === 0
    height: Math.max(150, texts.implicitHeight + 40)
    radius: 24
    color: tap.pressed ? "#40f6e7c8" : (next ? "#33f5c542" : "#22f6e7c8")
    border.color: next ? Theme.gold : "#44c9a46a"
    border.width: next ? 4 : 2
    opacity: open ? 1 : 0.72
    scale: tap.pressed ? Theme.pressScale : 1

    Rectangle {
        id: medal
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        width: 104; height: 104; radius: 52
        color: row.open ? Theme.cinnabar : Theme.buttonQuiet
        border.color: Theme.gold
        border.width: 4
        Text {
            anchors.centerIn: parent
            text: row.element ? row.element.number : ""
            color: Theme.buttonText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            font.bold: true
        }
    }
    Column {
        id: texts
        anchors.left: medal.right
        anchors.leftMargin: 24
        anchors.right: badge.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text {
            objectName: "titleText"
            width: parent.width
            text: row.element ? row.element.titleText.text : ""
            color: Theme.textLight
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            font.bold: true
        }
        Text {
            objectName: "movesText"
            width: parent.width
            text: row.element ? row.element.movesText.text : ""
            color: Theme.textMuted
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
        }
    }
    Item {
        id: badge
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        width: stars.width
        height: stars.height
        LevelStars {
            id: stars
            visible: row.open
            stars: row.element ? row.element.stars : 0
            size: 52
        }
        Image {
            objectName: "lock"
            visible: !row.open
            anchors.centerIn: parent
            width: 72; height: 72
            sourceSize: Qt.size(width, height)
            source: "qrc:/assets/levels/lock.svg"
        }
    }
    MouseArea {
        id: tap
        anchors.fill: parent
        onClicked: if (row.element) row.element.click()
    }
}
