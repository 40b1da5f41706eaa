import QtQuick
import Pavonex

// A text field bound to an input field element (its text, placeholder and password kind).
Rectangle {
    id: box

    property var field: null

    objectName: field ? field.objectName : ""
    property var element: field
    height: Theme.buttonHeight
    radius: Theme.buttonRadius / 2
    color: "#ffffff"
    border.color: input.activeFocus ? Theme.cinnabar : Theme.paperLine
    border.width: 4

    TextInput {
        id: input
        anchors.fill: parent
        anchors.leftMargin: Theme.gap
        anchors.rightMargin: Theme.gap
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        text: box.field ? box.field.text : ""
        echoMode: box.field && box.field.contentKind === 1 ? TextInput.Password : TextInput.Normal
        color: Theme.textDark
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBody
        onTextEdited: if (box.field) box.field.setText(text)
    }
    Text {
        anchors.fill: input
        verticalAlignment: Text.AlignVCenter
        visible: input.text === ""
        text: box.field ? box.field.placeholder : ""
        color: Theme.textDarkMuted
        font: input.font
    }
}
