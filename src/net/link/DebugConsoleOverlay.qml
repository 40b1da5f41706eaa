import QtQuick

// The debug console, opened by the hidden ten-tap gesture: the recent log lines over the screen,
// newest at the bottom, and a button that closes it. `debugConsole` is the platform DebugConsole.
Item {
    id: overlay

    property var debugConsole: null

    objectName: "debugConsole"
    anchors.fill: parent
    visible: debugConsole ? debugConsole.running : false
    z: 1000

    Rectangle {
        anchors.fill: parent
        color: "#e0101010"
    }

    ListView {
        id: list
        anchors.fill: parent
        anchors.margins: 24
        anchors.bottomMargin: 150
        clip: true
        model: overlay.visible && overlay.debugConsole ? overlay.debugConsole.lines : []
        onCountChanged: positionViewAtEnd()
        delegate: Text {
            width: list.width
            text: modelData
            wrapMode: Text.WrapAnywhere
            color: modelData.startsWith("E ") ? "#ff8a80" : "#d0f0c0"
            font.family: "DejaVu Sans Mono"
            font.pixelSize: 26
        }
    }

    Rectangle {
        objectName: "debugConsoleClose"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: 320
        height: 100
        radius: 20
        color: "#444444"
        Text {
            anchors.centerIn: parent
            text: "ĐÓNG"
            color: "white"
            font.family: "DejaVu Sans"
            font.pixelSize: 40
            font.bold: true
        }
        MouseArea {
            anchors.fill: parent
            onClicked: overlay.debugConsole.stop()
        }
    }
}
