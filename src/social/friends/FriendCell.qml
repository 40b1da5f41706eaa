import QtQuick
import Pavonex

// One row of the friends screen: avatar, name (with the friend's status under it for a friend),
// and the buttons the row's kind shows. The row's look is all in its element.
Rectangle {
    id: row

    property var element: null
    property int rowIndex: 0

    objectName: element ? element.objectName : ""
    visible: element ? element.active : false
    // A name too long to stand beside the buttons gets the row's whole width, the buttons under it.
    readonly property real besideWidth: width - 3 * Theme.gap - 120 - buttons.width - Theme.gap
    // Only once the row and its buttons have their sizes, so a new row does not start stacked.
    readonly property bool stacked: width > 0 && buttons.width > 0 && nameLabel.implicitWidth > besideWidth
    height: stacked ? Math.max(168, names.height + 2 * Theme.gap) + buttons.height + Theme.gap : 168
    radius: 24
    color: rowIndex % 2 === 0 ? Theme.paper : Theme.paperDeep
    border.color: Theme.paperLine
    border.width: 2

    readonly property string shownName: !element ? ""
                                        : element.nameText.active ? element.nameText.text : element.addNameText.text

    // Avatar: the art's picture when there is one, else a seal with the first letter.
    Rectangle {
        id: seal
        objectName: row.element ? row.element.avatar.objectName : ""
        property var element: row.element ? row.element.avatar : null
        anchors.left: parent.left
        anchors.leftMargin: Theme.gap
        y: row.stacked ? Theme.gap : (row.height - height) / 2
        width: 120
        height: 120
        radius: 60
        color: Theme.cinnabar
        border.color: Theme.panelBorder
        border.width: 4

        Text {
            anchors.centerIn: parent
            visible: picture.status !== Image.Ready
            text: row.shownName.length > 0 ? row.shownName.charAt(0).toUpperCase() : "?"
            color: Theme.buttonText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontHeading
            font.bold: true
        }
        Image {
            id: picture
            anchors.fill: parent
            anchors.margins: 4
            sourceSize: Qt.size(112, 112)
            source: seal.element && seal.element.source !== "" ? "qrc:/assets/" + seal.element.source + ".svg" : ""
        }
    }

    Column {
        id: names
        anchors.left: seal.right
        anchors.leftMargin: Theme.gap
        anchors.right: row.stacked ? parent.right : buttons.left
        anchors.rightMargin: Theme.gap
        y: row.stacked ? Math.max(Theme.gap, Theme.gap + (120 - height) / 2) : (row.height - height) / 2
        spacing: 6

        Text {
            id: nameLabel
            objectName: row.element ? (row.element.nameText.active ? "nameText" : "addNameText") : ""
            property var element: row.element ? (row.element.nameText.active ? row.element.nameText
                                                                              : row.element.addNameText) : null
            width: parent.width
            text: row.shownName
            wrapMode: Text.Wrap
            color: Theme.textDark
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            font.bold: true
        }
        Row {
            visible: row.element ? row.element.statusText.active : false
            spacing: 12
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                radius: 11
                // Idle green, offline grey, busy (searching, playing, watching) gold.
                color: !row.element || row.element.onlineStatus < 0 ? Theme.textDarkMuted
                       : row.element.onlineStatus === 0 ? Theme.jadeLight : Theme.gold
            }
            Text {
                objectName: "statusText"
                property var element: row.element ? row.element.statusText : null
                text: element ? element.text : ""
                color: Theme.textDarkMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
            }
        }
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: Theme.gap
        y: row.stacked ? row.height - height - Theme.gap : (row.height - height) / 2
        spacing: 16

        ElementButton {
            element: row.element ? row.element.btnAddFriend : null
            label: "KẾT BẠN"
            fillColor: Theme.buttonSecondary
            implicitWidth: 240 * Theme.fontSmall / 36
            labelSize: Theme.fontSmall
        }
        ElementButton {
            element: row.element ? row.element.btnAccept : null
            label: "ĐỒNG Ý"
            fillColor: Theme.buttonSecondary
            implicitWidth: 200 * Theme.fontSmall / 36
            labelSize: Theme.fontSmall
        }
        ElementButton {
            element: row.element ? row.element.btnReject : null
            label: "TỪ CHỐI"
            fillColor: Theme.buttonQuiet
            implicitWidth: 200 * Theme.fontSmall / 36
            labelSize: Theme.fontSmall
        }
        ElementButton {
            element: row.element ? row.element.btnChallenger : null
            label: "THÁCH ĐẤU"
            implicitWidth: 300 * Theme.fontSmall / 36
            labelSize: Theme.fontSmall
        }
    }
}
