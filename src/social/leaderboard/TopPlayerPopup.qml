import QtQuick
import Pavonex

// The leaderboard over the lobby: two tabs (CỜ TƯỚNG ranks by Elo, CỜ ÚP by gold), the heading of
// the value column, and the top places on alternating backgrounds, medals for the first three.
// A row is a press target that opens the player's profile.
Item {
    id: popup

    property var element: null

    MouseArea {
        anchors.fill: parent
    }
    Rectangle {
        anchors.fill: parent
        color: Theme.scrim
    }

    Rectangle {
        id: card
        // Marks the panel's card for the width checks; no name, so automation paths stay as they were.
        readonly property bool panelCard: true
        anchors.fill: parent
        anchors.leftMargin: Math.max(Theme.margin, (parent.width - Theme.readableWidth) / 2)
        anchors.rightMargin: Math.max(Theme.margin, (parent.width - Theme.readableWidth) / 2)
        anchors.topMargin: Math.max(Theme.margin, parent.height * 0.05)
        anchors.bottomMargin: Math.max(Theme.margin, parent.height * 0.05)
        radius: Theme.panelRadius
        color: Theme.panel
        border.color: Theme.panelBorder
        border.width: Theme.panelBorderWidth

        Text {
            id: title
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: Theme.margin
            text: "BẢNG XẾP HẠNG"
            color: Theme.gold
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontHeading
            font.bold: true
        }

        ElementButton {
            element: popup.element ? popup.element.btnBack : null
            anchors.right: parent.right
            anchors.rightMargin: Theme.margin
            anchors.verticalCenter: title.verticalCenter
            implicitWidth: Theme.buttonHeight
            label: "✕"
            fillColor: Theme.buttonQuiet
        }

        // The two tabs: the chosen one lit (its image shown) and not pressable, its label dark on gold.
        Row {
            id: tabs
            anchors.top: title.bottom
            anchors.topMargin: Theme.margin
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.gap

            Repeater {
                model: ["coTuongBtn", "coUpBtn"]
                delegate: Rectangle {
                    id: tabButton
                    required property string modelData
                    readonly property var element: popup.element ? popup.element[modelData] : null
                    readonly property bool chosen: popup.element
                                                   ? (modelData === "coTuongBtn" ? popup.element.coTuongImage.active
                                                                                 : popup.element.coUpImage.active)
                                                   : false
                    readonly property var labelElement: popup.element
                                                        ? (modelData === "coTuongBtn" ? popup.element.coTuongLabel
                                                                                      : popup.element.coUpLabel)
                                                        : null
                    objectName: element ? element.objectName : ""
                    width: (card.width - 2 * Theme.margin - Theme.gap) / 2
                    height: Theme.buttonHeight
                    radius: Theme.buttonRadius
                    color: chosen ? Theme.gold : Theme.buttonQuiet
                    border.color: Theme.panelBorder
                    border.width: Theme.buttonBorder
                    scale: tap.pressed ? Theme.pressScale : 1

                    Text {
                        anchors.centerIn: parent
                        text: tabButton.labelElement ? tabButton.labelElement.text : ""
                        color: tabButton.labelElement ? tabButton.labelElement.color : Theme.textLight
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        font.bold: true
                    }
                    MouseArea {
                        id: tap
                        anchors.fill: parent
                        enabled: tabButton.element ? tabButton.element.interactable : false
                        onClicked: tabButton.element.click()
                    }
                }
            }
        }

        // Column headings; the value column says what the ranking counts.
        Item {
            id: headings
            anchors.top: tabs.bottom
            anchors.topMargin: Theme.margin
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: Theme.margin + Theme.gap
            anchors.rightMargin: Theme.margin + Theme.gap
            height: 56

            Text {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: "HẠNG"
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
                font.bold: true
            }
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 180
                anchors.verticalCenter: parent.verticalCenter
                text: "NGƯỜI CHƠI"
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
                font.bold: true
            }
            Text {
                objectName: "eloHeading"
                property var element: popup.element ? popup.element.eloHeading : null
                visible: element ? element.active : false
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "ELO"
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
                font.bold: true
            }
            Text {
                objectName: "goldHeading"
                property var element: popup.element ? popup.element.goldHeading : null
                visible: element ? element.active : false
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "HUY CHƯƠNG"
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
                font.bold: true
            }
        }

        Flickable {
            id: rows
            objectName: "content"
            property var element: popup.element ? popup.element.content : null
            readonly property int count: element ? element.count : 0
            anchors.top: headings.bottom
            anchors.topMargin: Theme.gap
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: Theme.margin
            anchors.rightMargin: Theme.margin
            anchors.bottomMargin: Theme.margin
            clip: true
            contentHeight: places.implicitHeight
            boundsBehavior: Flickable.StopAtBounds

            Column {
            id: places
            width: rows.width
            spacing: 8

            Repeater {
            model: rows.element ? rows.element.items : null

            delegate: Rectangle {
                id: place
                property var element: model.element
                objectName: element ? element.objectName : ""
                width: places.width
                height: 144
                radius: 20
                // The two backgrounds: first place on the odd one.
                // The player's own row stands out in gold.
                readonly property bool mine: element ? element.isMe : false
                color: mine ? "#f7dc8a" : element && element.background.source.indexOf("Even") >= 0 ? Theme.paperDeep : Theme.paper
                border.color: mine ? Theme.cinnabar : Theme.paperLine
                border.width: mine ? 6 : 2
                scale: press.pressed ? 0.98 : 1

                // Medal for the pictured places, the number for the others.
                Item {
                    id: rank
                    anchors.left: parent.left
                    anchors.leftMargin: Theme.gap
                    anchors.verticalCenter: parent.verticalCenter
                    width: 120
                    height: 112

                    Rectangle {
                        objectName: "rankImage"
                        property var element: place.element ? place.element.rankImage : null
                        readonly property int medal: element ? parseInt(element.source.slice(-1)) : 0
                        visible: element ? element.active : false
                        anchors.centerIn: parent
                        width: 100
                        height: 100
                        radius: 50
                        color: medal === 1 ? Theme.gold : medal === 2 ? "#c9ccd1" : "#c7834a"
                        border.color: Qt.darker(color, 1.5)
                        border.width: 6
                        Text {
                            anchors.centerIn: parent
                            text: parent.medal
                            color: Theme.textDark
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontHeading
                            font.bold: true
                        }
                    }
                    Text {
                        objectName: "rankText"
                        property var element: place.element ? place.element.rankText : null
                        visible: element ? element.active : false
                        anchors.centerIn: parent
                        text: element ? element.text : ""
                        color: Theme.textDarkMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontHeading
                        font.bold: true
                    }
                }

                Text {
                    objectName: "nameText"
                    property var element: place.element ? place.element.nameText : null
                    anchors.left: rank.right
                    anchors.leftMargin: Theme.gap + 36
                    anchors.right: value.left
                    anchors.rightMargin: Theme.gap
                    anchors.verticalCenter: parent.verticalCenter
                    text: element ? element.text : ""
                    elide: Text.ElideRight
                    color: Theme.textDark
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.bold: true
                }
                Text {
                    id: value
                    objectName: "valueText"
                    property var element: place.element ? place.element.valueText : null
                    anchors.right: parent.right
                    anchors.rightMargin: Theme.gap
                    anchors.verticalCenter: parent.verticalCenter
                    text: element ? element.text : ""
                    color: Theme.red
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.bold: true
                }

                MouseArea {
                    id: press
                    anchors.fill: parent
                    onClicked: if (place.element) place.element.click()
                }
            }
            }
            }
        }

        Text {
            anchors.centerIn: rows
            visible: rows.count === 0
            text: "Đang tải bảng xếp hạng…"
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
        }
    }
}
