import QtQuick
import Pavonex

// The coin of one of our two currencies, drawn the same wherever a balance is shown: gold
// ("HUY CHƯƠNG", marked H) or gems ("KIM NGUYÊN BẢO", marked K).
Rectangle {
    id: coin

    property bool gem: false
    property real size: 58

    width: size
    height: size
    radius: size / 2
    color: gem ? "#7fd3c8" : Theme.gold
    border.color: Qt.darker(color, 1.5)
    border.width: Math.max(2, size / 14)

    Text {
        anchors.centerIn: parent
        text: coin.gem ? "K" : "H"
        color: Theme.textDark
        font.family: Theme.fontFamily
        font.pixelSize: Math.max(Theme.fontCaption, coin.size * 0.55)
        font.bold: true
    }
}
