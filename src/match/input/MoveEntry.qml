import QtQuick
import Pavonex

// A small field for a typed move, in the player's notation ("P2-5") or the coordinate form
// ("h7e7", "Pháo h7-e7"); Enter sends it to the screen's move assist, which matches it against
// the legal moves the server gives. A move it takes empties the field.
Rectangle {
    id: entry

    property var scene: null

    objectName: "moveEntry"
    // Wide enough for its hint at any type size.
    implicitWidth: Math.max(300, hint.implicitWidth + 56)
    radius: height / 2
    color: input.activeFocus ? Theme.paper : Theme.paperDeep
    border.color: input.activeFocus ? Theme.focusRing : Theme.paperLine
    border.width: input.activeFocus ? Theme.focusRingWidth : Theme.panelBorderWidth

    TextInput {
        id: input
        objectName: "moveInput"
        anchors.fill: parent
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        activeFocusOnTab: true
        color: Theme.textDark
        selectionColor: Theme.gold
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSmall
        Accessible.role: Accessible.EditableText
        Accessible.name: "ô nhập nước đi"
        Accessible.description: "ví dụ P2-5 hoặc h7e7"
        function send() {
            if (entry.scene && text.trim() !== "" && entry.scene.moveAssist.Submit(text))
                text = ""
        }
        Keys.onReturnPressed: send()
        Keys.onEnterPressed: send()
        Keys.onEscapePressed: text = ""
    }

    Text {
        id: hint
        anchors.fill: input
        verticalAlignment: Text.AlignVCenter
        visible: input.text.length === 0
        text: "Nhập nước đi"
        color: Theme.textDarkMuted
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        elide: Text.ElideRight
    }

    MouseArea {
        anchors.fill: parent
        onClicked: input.forceActiveFocus()
    }
}
