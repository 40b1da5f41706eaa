import QtQuick

// A dark rounded strip with the toast's text; both fade with the elements' opacity.
Item {
    id: toast

    property var element: null

    implicitWidth: Math.min(label.implicitWidth, 860) + 112
    implicitHeight: label.implicitHeight + 56

    Rectangle {
        anchors.fill: parent
        radius: 40
        color: "#e61e140d"
        border.color: "#c9a46a"
        border.width: 3
        opacity: toast.element ? toast.element.bg.opacity : 0
    }

    Text {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, 860)
        text: toast.element ? toast.element.text.text : ""
        // White with the element's opacity, whatever else is asked.
        color: toast.element ? toast.element.text.color : "transparent"
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font.family: "DejaVu Sans"
        font.pixelSize: 44
    }
}
