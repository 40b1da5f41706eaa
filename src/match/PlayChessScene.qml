import QtQuick

// The match screen, for now its name and whether it resumes a running match.
Item {
    id: scene

    property var element: null

    Rectangle {
        anchors.fill: parent
        color: "#6b4423"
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
            objectName: "resumeText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: scene.element ? scene.element.resumeText.text : ""
            color: "#f5c542"
            font.family: "DejaVu Sans"
            font.pixelSize: 48
        }
    }
}
