import QtQuick
import Pavonex
import "../platform/ui"

// A round avatar picture with a gold rim; the name's initial while the picture is missing.
Item {
    id: avatarItem
    property real size: 160
    property string picture: ""
    property string initial: ""
    property bool pressable: false
    // Window pixels per unit: the picture is rasterised at the size it is drawn.
    property real pixelScale: 1
    signal tapped()

    // Picture names of the elements ("avatars/3") are files of the art; a remote picture arrives
    // as a local file address.
    function pictureUrl(name) {
        if (!name)
            return ""
        if (name.indexOf(":") > 0)
            return name
        return "qrc:/assets/" + name + ".svg"
    }
    width: size
    height: size
    scale: avatarTap.pressed ? Theme.pressScale : 1

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "#f3dfb4"
        border.color: Theme.gold
        border.width: 6
    }
    Image {
        id: avatarImage
        anchors.fill: parent
        anchors.margins: 10
        source: avatarItem.pictureUrl(avatarItem.picture)
        sourceSize: Qt.size(Math.ceil(width * avatarItem.pixelScale), Math.ceil(height * avatarItem.pixelScale))
        fillMode: Image.PreserveAspectFit
        visible: status === Image.Ready
    }
    Text {
        anchors.centerIn: parent
        visible: avatarImage.status !== Image.Ready
        text: avatarItem.initial.length > 0 ? avatarItem.initial.charAt(0).toUpperCase() : "?"
        color: Theme.red
        font.family: Theme.fontFamily
        font.pixelSize: avatarItem.size * 0.45
        font.bold: true
    }
    MouseArea {
        id: avatarTap
        anchors.fill: parent
        enabled: avatarItem.pressable
        onClicked: avatarItem.tapped()
    }
}
