import QtQuick
import Pavonex

// A text field bound to an input field element: the typed text goes to element.setText, the
// element's text and placeholder show here, and a password field echoes dots. Named after the
// element, so view tests and the automation surface find it.
Rectangle {
    id: field

    property var element: null
    property string label: ""

    objectName: element ? element.objectName : ""
    visible: element ? element.active : false
    implicitWidth: 820
    implicitHeight: 132
    radius: Theme.buttonRadius
    color: Theme.paper
    border.color: input.activeFocus ? Theme.gold : Theme.paperLine
    border.width: input.activeFocus ? 6 : Theme.panelBorderWidth

    TextInput {
        id: input
        anchors.fill: parent
        anchors.leftMargin: Theme.margin
        anchors.rightMargin: Theme.margin
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        color: Theme.textDark
        selectionColor: Theme.gold
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBody
        echoMode: field.element && field.element.contentKind === 1 ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        text: field.element ? field.element.text : ""
        onTextEdited: if (field.element) field.element.setText(text)
    }

    Text {
        anchors.fill: input
        verticalAlignment: Text.AlignVCenter
        visible: input.text.length === 0
        text: field.element ? field.element.placeholder : ""
        color: Theme.textDarkMuted
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBody
        elide: Text.ElideRight
    }

    MouseArea {
        anchors.fill: parent
        onClicked: input.forceActiveFocus()
    }
}
