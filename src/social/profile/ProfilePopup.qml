import QtQuick
import Pavonex

// A player's profile over a dim: avatar, name and id, gem and gold, the rating title, and the
// results of either game behind two tabs.
Item {
    id: popup

    property var element: null

    MouseArea { anchors.fill: parent }
    Rectangle { anchors.fill: parent; color: Theme.scrim }

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: Math.min(parent.width - 100, 940)
        height: 1120
        radius: Theme.panelRadius
        color: Theme.paper
        border.color: Theme.panelBorder
        border.width: 8

        Row {
            id: head
            anchors.top: parent.top
            anchors.topMargin: 60
            anchors.left: parent.left
            anchors.leftMargin: 60
            spacing: 40
            Rectangle {
                width: 220; height: 220; radius: 110
                color: Theme.paperDeep
                border.color: Theme.gold
                border.width: 6
                clip: true
                Image {
                    objectName: "avatar"
                    anchors.fill: parent
                    anchors.margins: 8
                    source: popup.element ? "qrc:/assets/" + popup.element.avatar.source + ".svg" : ""
                    sourceSize: Qt.size(width, height)
                }
            }
            Column {
                spacing: 14
                width: card.width - 380
                Text {
                    objectName: "nameText"
                    width: parent.width
                    elide: Text.ElideRight
                    text: popup.element ? popup.element.nameText.text : ""
                    color: Theme.textDark
                    font.family: Theme.fontFamily; font.pixelSize: Theme.fontHeading; font.bold: true
                }
                Text {
                    objectName: "idText"
                    text: popup.element ? popup.element.idText.text : ""
                    color: Theme.textDarkMuted
                    font.family: Theme.fontFamily; font.pixelSize: Theme.fontSmall
                }
                Text {
                    objectName: "level"
                    text: popup.element ? popup.element.level.text : ""
                    color: Theme.cinnabar
                    font.family: Theme.fontFamily; font.pixelSize: Theme.fontBody; font.bold: true
                }
                Row {
                    spacing: 14
                    CoinIcon { gem: true; size: 48; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        objectName: "coin"
                        anchors.verticalCenter: parent.verticalCenter
                        text: popup.element ? popup.element.coin.text : ""
                        color: Theme.textDark
                        font.family: Theme.fontFamily; font.pixelSize: Theme.fontSmall
                    }
                    Item { width: 16; height: 1 }
                    CoinIcon { size: 48; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        objectName: "gold"
                        anchors.verticalCenter: parent.verticalCenter
                        text: popup.element ? popup.element.gold.text : ""
                        color: Theme.textDark
                        font.family: Theme.fontFamily; font.pixelSize: Theme.fontSmall
                    }
                }
            }
        }

        Row {
            id: tabs
            anchors.top: head.bottom
            anchors.topMargin: 50
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 24
            // Both tabs as wide as the wider label needs.
            ElementButton {
                id: coTuongTab
                width: Math.max(coTuongTab.implicitWidth, coUpTab.implicitWidth)
                element: popup.element ? popup.element.coTuongBtn : null
                label: "CỜ TƯỚNG"
                fillColor: popup.element && popup.element.coTuongImage.opacity > 0.5 ? Theme.buttonPrimary : Theme.buttonQuiet
            }
            ElementButton {
                id: coUpTab
                width: coTuongTab.width
                element: popup.element ? popup.element.coUpBtn : null
                label: "CỜ ÚP"
                fillColor: popup.element && popup.element.coUpImage.opacity > 0.5 ? Theme.buttonPrimary : Theme.buttonQuiet
            }
        }

        Column {
            anchors.top: tabs.bottom
            anchors.topMargin: 50
            anchors.left: parent.left
            anchors.leftMargin: 80
            anchors.right: parent.right
            anchors.rightMargin: 80
            spacing: 22

            component Line: Row {
                property string caption
                property var value: null
                property string name
                objectName: name
                spacing: 20
                visible: value ? true : false
                Text { text: caption; width: 420; color: Theme.textDarkMuted; font.family: Theme.fontFamily; font.pixelSize: Theme.fontBody }
                Text { objectName: name + "Value"; text: value ? value.text : ""; color: Theme.textDark; font.family: Theme.fontFamily; font.pixelSize: Theme.fontBody; font.bold: true }
            }

            Line { name: "eloRow"; caption: "Elo"; value: popup.element ? popup.element.elo : null; visible: popup.element ? popup.element.eloRow.active : false }
            Line { name: "highestEloRow"; caption: "Elo cao nhất"; value: popup.element ? popup.element.highestElo : null; visible: popup.element ? popup.element.highestEloRow.active : false }
            Line { name: "winMatch"; caption: "Thắng"; value: popup.element ? popup.element.winMatch : null }
            Line { name: "looseMatch"; caption: "Thua"; value: popup.element ? popup.element.looseMatch : null }
            Line { name: "drawMatch"; caption: "Hoà"; value: popup.element ? popup.element.drawMatch : null }
        }

        // Asking the player as a friend, challenging a friend who is free, closing.
        Row {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 50
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 24
            ElementButton {
                element: popup.element ? popup.element.btnAddFriend : null
                label: "KẾT BẠN"
                fillColor: Theme.buttonSecondary
            }
            ElementButton {
                element: popup.element ? popup.element.btnChallenge : null
                label: "THÁCH ĐẤU"
            }
            ElementButton {
                element: popup.element ? popup.element.btnHistory : null
                label: "LỊCH SỬ"
            }
            ElementButton {
                element: popup.element ? popup.element.btnClose : null
                label: "ĐÓNG"
                fillColor: Theme.buttonQuiet
            }
        }
    }
    HistoryPanel { element: popup.element ? popup.element.historyList : null }
    // The profile's toasts ("Gửi kết bạn thành công !").
    PopupLayer {
        element: popup.element
    }
}
