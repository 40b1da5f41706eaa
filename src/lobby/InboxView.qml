import QtQuick
import Pavonex
import "../platform/ui"

// The inbox over the lobby: the list of system messages with their read marks, and the open message.
Item {
    id: inbox
    property var element: null
    // The lobby's free band between the user info bar and the bottom bar.
    property real topEdge: 0
    property real bottomEdge: height
    objectName: element ? element.objectName : ""
    visible: element ? element.active : false
    anchors.fill: parent

    MouseArea { anchors.fill: parent }
    Rectangle { anchors.fill: parent; color: Theme.scrim }
    Rectangle {
        id: inboxCard
        // Marks the panel's card for the width checks; no name, so automation paths stay as they were.
        readonly property bool panelCard: true
        anchors.horizontalCenter: parent.horizontalCenter
        y: inbox.topEdge + 50
        width: Math.min(parent.width - 2 * Theme.margin, Theme.readableWidth)
        height: inbox.bottomEdge - y - 30
        radius: Theme.panelRadius
        color: Theme.paper
        border.color: "#7a4a1e"
        border.width: 8

        Text {
            id: inboxTitle
            anchors.horizontalCenter: parent.horizontalCenter
            y: 40
            text: "HỘP THƯ"
            color: Theme.red
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontTitle
            font.bold: true
        }
        Flickable {
            id: inboxFlick
            objectName: "content"
            property var element: inbox.element ? inbox.element.content : null
            anchors.fill: parent
            anchors.topMargin: 160
            anchors.bottomMargin: 180
            anchors.leftMargin: 40
            anchors.rightMargin: 40
            contentHeight: inboxColumn.height
            clip: true
            Column {
                id: inboxColumn
                width: inboxFlick.width
                spacing: 18
                Repeater {
                    model: inboxFlick.element ? inboxFlick.element.items : null
                    delegate: Rectangle {
                        id: message
                        required property var element
                        objectName: element ? element.objectName : ""
                        width: inboxColumn.width
                        height: Math.max(170, lines.implicitHeight + 40)
                        radius: 24
                        color: message.element && message.element.readToggle.interactable ? "#fff4dc" : Theme.paperDeep
                        border.color: Theme.paperLine
                        border.width: 2
                        Item {
                            id: toggle
                            objectName: "readToggle"
                            property var element: message.element ? message.element.readToggle : null
                            x: 20
                            anchors.verticalCenter: parent.verticalCenter
                            width: 100; height: 100
                            Rectangle {
                                anchors.fill: parent
                                radius: 50
                                color: toggle.element && toggle.element.interactable ? Theme.cinnabar : Theme.paperLine
                                Text {
                                    anchors.centerIn: parent
                                    text: toggle.element && toggle.element.interactable ? "✉" : "✔"
                                    color: "white"
                                    font.pixelSize: 48
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: toggle.element ? toggle.element.interactable : false
                                onClicked: toggle.element.click()
                            }
                        }
                        Column {
                            id: lines
                            anchors.left: toggle.right
                            anchors.leftMargin: 24
                            anchors.right: view.left
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            Text {
                                objectName: "title"
                                width: parent.width
                                text: Theme.keepNames(message.element ? message.element.title.text : "")
                                wrapMode: Text.Wrap
                                color: Theme.textDark
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSmall
                                font.bold: true
                            }
                            Text {
                                objectName: "sender"
                                width: parent.width
                                text: Theme.keepNames(message.element ? message.element.sender.text : "")
                                wrapMode: Text.Wrap
                                color: Theme.textDarkMuted
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption
                            }
                        }
                        ElementButton {
                            id: view
                            element: message.element ? message.element.btnView : null
                            anchors.right: parent.right
                            anchors.rightMargin: 20
                            anchors.verticalCenter: parent.verticalCenter
                            width: 160
                            implicitWidth: 160
                            height: 90
                            label: "Xem"
                            labelSize: Theme.fontSmall
                            fillColor: Theme.jade
                        }
                    }
                }
            }
        }
        Text {
            objectName: "emptyText"
            anchors.centerIn: parent
            visible: inbox.element ? inbox.element.emptyText.active : false
            text: inbox.element ? inbox.element.emptyText.text : ""
            color: Theme.textDarkMuted
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
        }
        ElementButton {
            element: inbox.element ? inbox.element.btnBack : null
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 40
            width: 400
            label: "Đóng"
            fillColor: Theme.buttonQuiet
        }
    }
    // One message in full.
    Item {
        objectName: "detailPanel"
        property var element: inbox.element ? inbox.element.detailPanel : null
        anchors.fill: parent
        visible: element ? element.active : false
        MouseArea { anchors.fill: parent }
        Rectangle { anchors.fill: parent; color: Theme.scrim }
        Rectangle {
            anchors.centerIn: parent
            width: parent.width - 120
            height: detailColumn.implicitHeight + 120
            radius: Theme.panelRadius
            color: Theme.paper
            border.color: "#7a4a1e"
            border.width: 8
            Column {
                id: detailColumn
                anchors.centerIn: parent
                width: parent.width - 110
                spacing: 36
                Text {
                    objectName: "detailTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: Theme.keepNames(inbox.element ? inbox.element.detailTitle.text : "")
                    color: Theme.red
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontHeading
                    font.bold: true
                }
                Text {
                    objectName: "detailText"
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: Theme.keepNames(inbox.element ? inbox.element.detailText.text : "")
                    color: Theme.textDark
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    lineHeight: 1.15
                }
                ElementButton {
                    element: inbox.element ? inbox.element.btnCloseDetail : null
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 360
                    label: "Đóng"
                }
            }
        }
    }
}
