import QtQuick

// The lobby, for now only its name.
Item {
    id: scene

    property var element: null

    Rectangle {
        anchors.fill: parent
        color: "#2f4a2a"
    }
    Column {
        anchors.centerIn: parent
        spacing: 32
        Text {
            objectName: "titleText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: scene.element ? scene.element.titleText.text : ""
            color: "#f6e7c8"
            font.family: "DejaVu Sans"
            font.pixelSize: 96
            font.bold: true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Sảnh chờ"
            color: "#d9c59a"
            font.family: "DejaVu Sans"
            font.pixelSize: 48
        }
    }
}
