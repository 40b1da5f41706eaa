import QtQuick
import QtQuick.Controls

Window {
    id: root
    width: 405
    height: 720
    visible: true
    color: "#3b2414"
    title: "Pavonex"

    Text {
        anchors.centerIn: parent
        color: "#f5deb3"
        font.pixelSize: 28
        text: "CỜ TƯỚNG · CỜ ÚP"
    }
}
