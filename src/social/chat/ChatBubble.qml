import QtQuick
import Pavonex

// One received message: a phrase on a bubble (own on the right, the opponent's on the left) or
// an emoji picture. Positions come from the element (a 980-unit row, centre-based, y upwards).
Item {
    id: bubble

    required property var element
    objectName: element ? element.objectName : ""
    height: element ? element.size.height : 110
    opacity: element ? element.opacity : 1

    Rectangle {
        visible: bubble.element ? bubble.element.ownBg.active : false
        width: bubble.element ? bubble.element.ownBg.size.width * bubble.width / 980 : 0
        height: bubble.height
        x: bubble.element ? (bubble.width - width) / 2 + bubble.element.ownBg.anchoredPosition.x * bubble.width / 980 : 0
        radius: 30
        color: Theme.paper
        border.color: Theme.gold
        border.width: 4
    }
    Rectangle {
        visible: bubble.element ? bubble.element.opponentBg.active : false
        width: bubble.element ? bubble.element.opponentBg.size.width * bubble.width / 980 : 0
        height: bubble.height
        x: bubble.element ? (bubble.width - width) / 2 + bubble.element.opponentBg.anchoredPosition.x * bubble.width / 980 : 0
        radius: 30
        color: "#dfe9d8"
        border.color: Theme.jadeLight
        border.width: 4
    }
    Text {
        objectName: "text"
        visible: bubble.element ? bubble.element.text.active : false
        width: bubble.element ? bubble.element.text.size.width * bubble.width / 980 : 0
        height: bubble.height
        x: bubble.element ? (bubble.width - width) / 2 + bubble.element.text.anchoredPosition.x * bubble.width / 980 : 0
        horizontalAlignment: bubble.element && bubble.element.isOwner ? Text.AlignRight : Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        text: bubble.element ? bubble.element.text.text : ""
        color: Theme.textDark
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontAtLeast(30)
    }
    Image {
        objectName: "emoji"
        visible: bubble.element ? bubble.element.emoji.active : false
        width: 130
        height: 130
        anchors.verticalCenter: parent.verticalCenter
        x: bubble.element ? (bubble.width - width) / 2 + bubble.element.emoji.position.x * bubble.width / 980 : 0
        source: bubble.element && bubble.element.emoji.active ? "qrc:/assets/" + bubble.element.emoji.source + ".svg" : ""
        sourceSize: Qt.size(width, height)
    }
}
