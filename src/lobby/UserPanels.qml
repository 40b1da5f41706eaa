import QtQuick
import Pavonex
import "../platform/ui"

// The user info bar's three panels: the player's details with the results of both games, the
// rename panel with its result line, and the avatar choice.
Item {
    id: panels

    property var info: null

    anchors.fill: parent

    function pictureUrl(name) {
        if (!name)
            return ""
        if (name.indexOf(":") > 0)
            return name
        return "qrc:/assets/" + name + ".svg"
    }

    // ---------------------------------------------------------------- details
    Item {
        id: details
        objectName: "userDetailInfoPanel"
        property var element: panels.info ? panels.info.userDetailInfoPanel : null
        anchors.fill: parent
        visible: element ? element.active : false

        MouseArea { anchors.fill: parent }
        Rectangle { anchors.fill: parent; color: Theme.scrim }

        Rectangle {
            id: card
            anchors.centerIn: parent
            width: parent.width - 100
            height: detailsColumn.implicitHeight + 120
            radius: Theme.panelRadius
            color: Theme.paper
            border.color: "#7a4a1e"
            border.width: 8

            Column {
                id: detailsColumn
                anchors.horizontalCenter: parent.horizontalCenter
                y: 60
                width: parent.width - 100
                spacing: 30

                Row {
                    spacing: 36
                    Item {
                        width: 220; height: 220
                        Rectangle {
                            anchors.fill: parent
                            radius: 110
                            color: "#f3dfb4"
                            border.color: Theme.gold
                            border.width: 8
                        }
                        Image {
                            id: detailAvatar
                            objectName: "userDetailInfoAvatar"
                            anchors.fill: parent
                            anchors.margins: 14
                            source: panels.pictureUrl(panels.info ? panels.info.userDetailInfoAvatar.source : "")
                            sourceSize: Qt.size(width, height)
                            visible: status === Image.Ready
                        }
                        Text {
                            anchors.centerIn: parent
                            visible: detailAvatar.status !== Image.Ready
                            text: nameLine.text.length > 0 ? nameLine.text.charAt(0).toUpperCase() : "?"
                            color: Theme.red
                            font.family: Theme.fontFamily
                            font.pixelSize: 100
                            font.bold: true
                        }
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        width: detailsColumn.width - 256
                        Text {
                            id: nameLine
                            objectName: "userDetailInfoNameText"
                            width: parent.width
                            text: panels.info ? panels.info.userDetailInfoNameText.text : ""
                            elide: Text.ElideRight
                            color: Theme.textDark
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontHeading
                            font.bold: true
                        }
                        Text {
                            objectName: "userDetailInfoIdText"
                            text: "ID: " + (panels.info ? panels.info.userDetailInfoIdText.text : "")
                            color: Theme.textDarkMuted
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSmall
                        }
                        Rectangle {
                            width: titleText.implicitWidth + 48
                            height: 64
                            radius: 32
                            color: Theme.red
                            Text {
                                id: titleText
                                objectName: "userDetailInfoTitleText"
                                anchors.centerIn: parent
                                text: panels.info ? panels.info.userDetailInfoTitleText.text : ""
                                color: Theme.gold
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSmall
                                font.bold: true
                            }
                        }
                    }
                }

                Row {
                    spacing: 24
                    InfoPill { objectName: "userDetailInfoGoldText"; caption: "HUY CHƯƠNG"; value: panels.info ? panels.info.userDetailInfoGoldText.text : ""; accent: "#b8860b" }
                    InfoPill { objectName: "userDetailInfoMoneyText"; caption: "KNB"; gem: true; value: panels.info ? panels.info.userDetailInfoMoneyText.text : ""; accent: Theme.jade }
                }

                // The two result tabs.
                Row {
                    spacing: 0
                    Tab { element: panels.info ? panels.info.chessButton : null; label: "CỜ TƯỚNG"; marker: panels.info ? panels.info.userDetailInfoChess : null }
                    Tab { element: panels.info ? panels.info.unfaceButton : null; label: "CỜ ÚP"; marker: panels.info ? panels.info.userDetailInfoUnface : null }
                }

                Rectangle {
                    width: detailsColumn.width
                    height: statsColumn.implicitHeight + 60
                    radius: 28
                    color: "#fff4dc"
                    border.color: Theme.paperLine
                    border.width: 2
                    Column {
                        id: statsColumn
                        anchors.centerIn: parent
                        width: parent.width - 60
                        spacing: 20
                        // The rating row keeps its place on the CỜ ÚP tab, so the panel does not
                        // change size between the tabs.
                        Item {
                            width: statsColumn.width
                            height: eloRow.implicitHeight
                            Row {
                                id: eloRow
                                spacing: 24
                                visible: panels.info ? panels.info.userDetailInfoEloPanel.active : false
                                objectName: "userDetailInfoEloPanel"
                                StatBox { caption: "Điểm"; value: panels.info ? panels.info.userDetailInfoEloText.text : ""; objectName: "userDetailInfoEloText"; width: (statsColumn.width - 24) / 2 }
                                StatBox { caption: "Cao nhất"; value: panels.info ? panels.info.userDetailInfoHighestEloText.text : ""; objectName: "userDetailInfoHighestEloText"; width: (statsColumn.width - 24) / 2 }
                            }
                        }
                        Row {
                            spacing: 24
                            StatBox { caption: "Thắng"; value: panels.info ? panels.info.userDetailInfoWinText.text : ""; objectName: "userDetailInfoWinText"; width: (statsColumn.width - 48) / 3; accent: Theme.jade }
                            StatBox { caption: "Thua"; value: panels.info ? panels.info.userDetailInfoLooseText.text : ""; objectName: "userDetailInfoLooseText"; width: (statsColumn.width - 48) / 3; accent: Theme.red }
                            StatBox { caption: "Hoà"; value: panels.info ? panels.info.userDetailInfoDrawText.text : ""; objectName: "userDetailInfoDrawText"; width: (statsColumn.width - 48) / 3; accent: Theme.textDarkMuted }
                        }
                    }
                }

                ElementButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    element: panels.info ? panels.info.historyButton : null
                    width: detailsColumn.width
                    label: "LỊCH SỬ"
                    fillColor: Theme.buttonPrimary
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 24
                    ElementButton { element: panels.info ? panels.info.renamePanelButton : null; width: 300; label: "Đổi tên"; fillColor: Theme.jade }
                    ElementButton { element: panels.info ? panels.info.openAvatarPanelButton : null; width: 300; label: "Đổi avatar"; fillColor: Theme.jade }
                    ElementButton { element: panels.info ? panels.info.closeUderDetailButton : null; width: 240; label: "Đóng"; fillColor: Theme.buttonQuiet }
                }
            }
        }
        // Toasts of the panel ("Đổi tên thành công", "Đổi avatar thành công !") stand under the
        // card, clear of the name and the picture they confirm: the layer is moved so that a
        // toast's place lands just below the card.
        PopupLayer {
            anchors.fill: undefined
            width: parent.width
            height: parent.height
            y: card.y + card.height + 100 + 360 - parent.height / 2
            element: details.element
        }
    }

    // ---------------------------------------------------------------- rename
    Item {
        objectName: "userRenamePanel"
        property var element: panels.info ? panels.info.userRenamePanel : null
        anchors.fill: parent
        visible: element ? element.active : false

        MouseArea { anchors.fill: parent }
        Rectangle { anchors.fill: parent; color: Theme.scrim }
        Rectangle {
            anchors.centerIn: parent
            width: parent.width - 140
            height: renameColumn.implicitHeight + 120
            radius: Theme.panelRadius
            color: Theme.paper
            border.color: "#7a4a1e"
            border.width: 8
            Column {
                id: renameColumn
                anchors.centerIn: parent
                width: parent.width - 110
                spacing: 34
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "ĐỔI TÊN"
                    color: Theme.red
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontTitle
                    font.bold: true
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "Tên mới dài tối đa 12 ký tự."
                    color: Theme.textDarkMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                }
                Rectangle {
                    objectName: "userRenameInputField"
                    property var element: panels.info ? panels.info.userRenameInputField : null
                    width: parent.width
                    height: 120
                    radius: 24
                    color: "white"
                    border.color: input.activeFocus ? Theme.cinnabar : Theme.paperLine
                    border.width: 4
                    TextInput {
                        id: input
                        anchors.fill: parent
                        anchors.leftMargin: 36
                        anchors.rightMargin: 36
                        verticalAlignment: TextInput.AlignVCenter
                        text: parent.element ? parent.element.text : ""
                        onTextEdited: if (parent.element) parent.element.setText(text)
                        color: Theme.textDark
                        clip: true
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontHeading
                    }
                    Text {
                        anchors.left: input.left
                        anchors.verticalCenter: parent.verticalCenter
                        visible: input.text.length === 0
                        text: parent.element ? parent.element.placeholder : ""
                        color: Theme.paperLine
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontHeading
                    }
                }
                Text {
                    objectName: "userRenameNotificationText"
                    width: parent.width
                    height: Math.max(implicitHeight, 50)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: panels.info ? panels.info.userRenameNotificationText.text : ""
                    color: Theme.red
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                    font.bold: true
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 40
                    ElementButton { element: panels.info ? panels.info.cancelRenameButton : null; width: 320; label: "Hủy"; fillColor: Theme.buttonQuiet }
                    ElementButton { element: panels.info ? panels.info.renameButton : null; width: 320; label: "Đổi tên" }
                }
            }
        }
    }

    // ---------------------------------------------------------------- avatar choice
    Item {
        objectName: "changeAvatarPanel"
        property var element: panels.info ? panels.info.changeAvatarPanel : null
        anchors.fill: parent
        visible: element ? element.active : false

        MouseArea { anchors.fill: parent }
        Rectangle { anchors.fill: parent; color: Theme.scrim }
        Rectangle {
            anchors.centerIn: parent
            width: parent.width - 120
            height: avatarColumn.implicitHeight + 120
            radius: Theme.panelRadius
            color: Theme.paper
            border.color: "#7a4a1e"
            border.width: 8
            Column {
                id: avatarColumn
                anchors.centerIn: parent
                width: parent.width - 100
                spacing: 40
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "CHỌN AVATAR"
                    color: Theme.red
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontTitle
                    font.bold: true
                }
                Grid {
                    objectName: "listAvatarItem"
                    anchors.horizontalCenter: parent.horizontalCenter
                    columns: 4
                    spacing: 30
                    Repeater {
                        model: panels.info ? panels.info.listAvatarItem.items : null
                        delegate: Item {
                            id: choice
                            required property var element
                            required property int index
                            objectName: element ? element.objectName : ""
                            width: 190; height: 190
                            scale: choiceTap.pressed ? Theme.pressScale : 1
                            readonly property bool marked: element ? element.chooseItemImg.active : false
                            Rectangle {
                                anchors.fill: parent
                                radius: 95
                                color: "#f3dfb4"
                                border.color: choice.marked ? Theme.cinnabar : Theme.paperLine
                                border.width: choice.marked ? 12 : 4
                            }
                            Image {
                                id: pick
                                anchors.fill: parent
                                anchors.margins: 18
                                source: panels.pictureUrl(choice.element ? choice.element.picture.source : "")
                                sourceSize: Qt.size(width, height)
                                visible: status === Image.Ready
                            }
                            Text {
                                anchors.centerIn: parent
                                visible: pick.status !== Image.Ready
                                text: String(choice.index + 1)
                                color: Theme.textDarkMuted
                                font.family: Theme.fontFamily
                                font.pixelSize: 72
                                font.bold: true
                            }
                            Rectangle {
                                objectName: "chooseItemImg"
                                visible: choice.marked
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                width: 64; height: 64; radius: 32
                                color: Theme.cinnabar
                                border.color: "white"
                                border.width: 4
                                Text { anchors.centerIn: parent; text: "✔"; color: "white"; font.pixelSize: 44; font.bold: true }
                            }
                            MouseArea {
                                id: choiceTap
                                anchors.fill: parent
                                onClicked: choice.element.click()
                            }
                        }
                    }
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 40
                    ElementButton { element: panels.info ? panels.info.cancelAvatarButton : null; width: 320; label: "Hủy"; fillColor: Theme.buttonQuiet }
                    ElementButton { element: panels.info ? panels.info.changeAvatarButton : null; width: 320; label: "Chọn" }
                }
            }
        }
    }

    component InfoPill: Rectangle {
        id: pill
        property bool gem: false
        property string caption
        property string value
        property color accent
        width: (detailsColumn.width - 24) / 2
        height: 130
        radius: 26
        color: "#fff4dc"
        border.color: accent
        border.width: 4
        Column {
            anchors.centerIn: parent
            spacing: 4
            Text { anchors.horizontalCenter: parent.horizontalCenter; text: caption; color: Theme.textDarkMuted; font.family: Theme.fontFamily; font.pixelSize: Theme.fontCaption }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                CoinIcon { gem: pill.gem; size: 44; anchors.verticalCenter: parent.verticalCenter }
                Text { text: pill.value; color: Theme.textDark; font.family: Theme.fontFamily; font.pixelSize: Theme.fontBody; font.bold: true }
            }
        }
    }

    component StatBox: Column {
        property string caption
        property string value
        property color accent: Theme.textDark
        spacing: 6
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: caption; color: Theme.textDarkMuted; font.family: Theme.fontFamily; font.pixelSize: Theme.fontCaption }
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: value; color: accent; font.family: Theme.fontFamily; font.pixelSize: Theme.fontTitle; font.bold: true }
    }

    component Tab: Rectangle {
        id: tab
        property var element: null
        property var marker: null
        property string label
        readonly property bool selected: marker ? marker.active : false
        objectName: element ? element.objectName : ""
        width: detailsColumn.width / 2
        height: 100
        radius: 20
        color: selected ? Theme.red : Theme.paperDeep
        scale: tabTap.pressed ? Theme.pressScale : 1
        Text {
            anchors.centerIn: parent
            text: tab.label
            color: tab.selected ? Theme.gold : Theme.textDarkMuted
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            font.bold: true
        }
        MouseArea {
            id: tabTap
            anchors.fill: parent
            onClicked: tab.element.click()
        }
    }

    // ---------------------------------------------------------------- history
    HistoryPanel { element: panels.info ? panels.info.historyList : null }
}
