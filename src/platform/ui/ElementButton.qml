import QtQuick

// A press target bound to a button element: shown while the element is active, dimmed while it
// is not interactable, and a tap calls element.click(). Named after the element, so view tests
// tap it by objectName.
Rectangle {
    id: button

    property var element: null
    property alias label: caption.text
    property color labelColor: "#fff8e7"
    property color fillColor: "#b3261e"

    objectName: element ? element.objectName : ""
    visible: element ? element.active : false
    opacity: element && element.interactable ? 1 : 0.5
    implicitWidth: Math.max(260, caption.implicitWidth + 96)
    implicitHeight: 112
    radius: 28
    color: tap.pressed ? Qt.darker(fillColor, 1.25) : fillColor
    border.color: Qt.darker(fillColor, 1.6)
    border.width: 4

    Text {
        id: caption
        anchors.centerIn: parent
        color: button.labelColor
        font.family: "DejaVu Sans"
        font.pixelSize: 44
        font.bold: true
    }

    MouseArea {
        id: tap
        anchors.fill: parent
        enabled: button.element ? button.element.interactable : false
        onClicked: button.element.click()
    }
}
