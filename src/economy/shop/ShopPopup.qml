import QtQuick
import Pavonex

// The shop: a card over the lobby with the player's balances, the two tab buttons, the panel of the
// tab (everything paid in gold: the exchanges and the board themes; the gem packs; or the packs
// alone), and the rent and link panels over it.
Item {
    id: shop

    property var element: null
    readonly property bool wide: width > height * 0.7

    MouseArea { anchors.fill: parent }
    Rectangle { anchors.fill: parent; color: Theme.scrim }

    Rectangle {
        id: card
        // Marks the panel's card for the width checks; no name, so automation paths stay as they were.
        readonly property bool panelCard: true
        anchors.fill: parent
        anchors.margins: Theme.margin
        anchors.leftMargin: Math.max(Theme.margin, (parent.width - Theme.readableWidth) / 2)
        anchors.rightMargin: Math.max(Theme.margin, (parent.width - Theme.readableWidth) / 2)
        anchors.topMargin: Theme.margin * 3
        anchors.bottomMargin: Theme.margin * 3
        radius: Theme.panelRadius
        color: Theme.panel
        border.color: Theme.panelBorder
        border.width: Theme.panelBorderWidth

        Text {
            id: title
            anchors.top: parent.top
            anchors.topMargin: Theme.margin
            anchors.horizontalCenter: parent.horizontalCenter
            text: "CỬA HÀNG"
            color: Theme.gold
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontTitle
            font.bold: true
        }

        ElementButton {
            element: shop.element ? shop.element.btnBack : null
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: Theme.margin
            implicitWidth: Theme.buttonHeight
            label: "✕"
            fillColor: Theme.buttonQuiet
        }

        // The player's balances, in sight on every tab.
        Row {
            id: balances
            anchors.top: title.bottom
            anchors.topMargin: Theme.gap
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.margin
            Repeater {
                model: shop.element ? [{ text: shop.element.balanceGold, unit: "HC", name: "balanceGold" },
                                       { text: shop.element.balanceGem, unit: "KNB", name: "balanceGem" },
                                       { text: shop.element.balanceXPoints, unit: "XPoints", name: "balanceXPoints" }] : []
                Rectangle {
                    required property var modelData
                    objectName: modelData.name
                    property var element: modelData.text
                    // The partner points show only when the server told them.
                    visible: !element || element.active
                    width: amount.implicitWidth + 2 * Theme.gap
                    height: amount.implicitHeight + Theme.gap
                    radius: height / 2
                    color: Theme.woodMid
                    border.color: Theme.gold
                    border.width: 3
                    Text {
                        id: amount
                        anchors.centerIn: parent
                        text: (modelData.text ? modelData.text.text : "") + " " + modelData.unit
                        color: Theme.gold
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                        font.bold: true
                    }
                }
            }
        }

        Row {
            id: tabs
            anchors.top: balances.bottom
            anchors.topMargin: Theme.margin
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.gap
            Repeater {
                model: shop.element ? [shop.element.btnTabFirst, shop.element.btnTabSecond] : []
                ElementButton {
                    required property var modelData
                    element: modelData
                    width: (card.width - 3 * Theme.margin) / 2
                    opacity: 1
                    labelSize: Theme.fontSmall
                    label: modelData ? modelData.label.text : ""
                    labelColor: modelData ? modelData.label.color : Theme.buttonText
                    fillColor: modelData && modelData.image.active ? Theme.gold : Theme.buttonQuiet
                }
            }
        }

        Item {
            id: body
            anchors.top: tabs.bottom
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: Theme.margin
            clip: true

            // Gold: partner points and gems for HUY CHƯƠNG, and the board themes rented with it.
            Flickable {
                objectName: "panelVang"
                property var element: shop.element ? shop.element.panelVang : null
                anchors.fill: parent
                visible: element ? element.active : false
                contentHeight: vang.implicitHeight
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: vang
                    width: parent.width
                    spacing: Theme.gap

                    Text {
                        width: parent.width
                        text: Theme.keepNames("Đổi XPoints của tài khoản đã link lấy HUY CHƯƠNG")
                        color: Theme.textMuted
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                    }

                    Item {
                        objectName: "listShopItem"
                        property var element: shop.element ? shop.element.listShopItem : null
                        width: parent.width
                        height: offers.implicitHeight
                        Column {
                            id: offers
                            width: parent.width
                            spacing: Theme.gap
                            Repeater {
                                model: shop.element ? shop.element.listShopItem.items : null
                                OfferRow {
                                    required property var element
                                    row: element
                                    width: offers.width
                                }
                            }
                        }
                    }

                    ElementButton {
                        element: shop.element ? shop.element.btnOpenLink : null
                        anchors.horizontalCenter: parent.horizontalCenter
                        label: "LINK TÀI KHOẢN"
                        fillColor: Theme.buttonSecondary
                    }

                    // Gems for gold at the server's rate.
                    Rectangle {
                        width: parent.width
                        height: gemColumn.implicitHeight + 2 * Theme.gap
                        radius: Theme.buttonRadius
                        color: Theme.paper
                        border.color: Theme.paperLine
                        border.width: 3
                        Column {
                            id: gemColumn
                            anchors.centerIn: parent
                            width: parent.width - 2 * Theme.gap
                            spacing: Theme.gap
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: "ĐỔI KIM NGUYÊN BẢO LẤY HUY CHƯƠNG"
                                color: Theme.textDark
                                wrapMode: Text.Wrap
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSmall
                                font.bold: true
                            }
                            Text {
                                objectName: "gemRateText"
                                property var element: shop.element ? shop.element.gemRateText : null
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: element ? element.text : ""
                                color: Theme.textDarkMuted
                                wrapMode: Text.Wrap
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSmall
                            }
                            Row {
                                anchors.horizontalCenter: parent.horizontalCenter
                                spacing: Theme.gap
                                ElementButton {
                                    element: shop.element ? shop.element.btnGemLess : null
                                    implicitWidth: Theme.buttonHeight
                                    label: "−"
                                    fillColor: Theme.buttonQuiet
                                }
                                Text {
                                    objectName: "gemAmountText"
                                    property var element: shop.element ? shop.element.gemAmountText : null
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: Theme.buttonHeight * 2
                                    horizontalAlignment: Text.AlignHCenter
                                    text: (element ? element.text : "") + " KNB"
                                    color: Theme.textDark
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontBody
                                    font.bold: true
                                }
                                ElementButton {
                                    element: shop.element ? shop.element.btnGemMore : null
                                    implicitWidth: Theme.buttonHeight
                                    label: "+"
                                    fillColor: Theme.buttonQuiet
                                }
                            }
                            ElementButton {
                                element: shop.element ? shop.element.btnGemExchange : null
                                anchors.horizontalCenter: parent.horizontalCenter
                                implicitWidth: parent.width
                                labelSize: Theme.fontSmall
                                label: "ĐỔI LẤY " + (shop.element ? shop.element.gemGoldText.text : "")
                            }
                        }
                    }
                    Rectangle {
                        width: parent.width
                        height: 4
                        color: Theme.panelBorder
                        opacity: 0.5
                    }

                    Row {
                        width: parent.width
                        height: 300
                        spacing: Theme.gap * 2
                        BoardPicture {
                            objectName: "focusImage"
                            property var element: shop.element ? shop.element.focusImage : null
                            width: 270
                            height: 300
                            source: element ? element.source : ""
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: Theme.gap
                            Text {
                                text: "BÀN CỜ"
                                color: Theme.textMuted
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSmall
                            }
                            Text {
                                objectName: "focusName"
                                property var element: shop.element ? shop.element.focusName : null
                                text: element ? element.text : ""
                                color: Theme.gold
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontHeading
                                font.bold: true
                            }
                            Text {
                                text: "Thuê 3, 7 hoặc 30 ngày"
                                color: Theme.textLight
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSmall
                            }
                        }
                    }

                    Item {
                        objectName: "listTableContentObject"
                        property var element: shop.element ? shop.element.listTableContentObject : null
                        width: parent.width
                        height: themes.implicitHeight
                        Grid {
                            id: themes
                            width: parent.width
                            // Cards at most about 360 units wide, so a landscape window shows a whole card;
                            // fewer where the type's floor is high (a narrow window) and a card would be
                            // too narrow for a theme's name at that floor ("Đá Hoa Cương").
                            readonly property int roomy: Math.floor((width + Theme.gap) / (9 * Theme.leastFont + Theme.gap))
                            columns: Math.max(2, Math.min(Math.max(shop.wide ? 4 : 3, Math.floor(vang.width / 360)), roomy))
                            spacing: Theme.gap
                            Repeater {
                                model: shop.element ? shop.element.listTableContentObject.items : null
                                ThemeCard {
                                    required property var element
                                    row: element
                                    width: (themes.width - (themes.columns - 1) * themes.spacing) / themes.columns
                                }
                            }
                        }
                    }
                }
            }

            // Gems: the packs with their store prices.
            Flickable {
                objectName: "panelKimNguyenBao"
                property var element: shop.element ? shop.element.panelKimNguyenBao : null
                anchors.fill: parent
                visible: element ? element.active : false
                contentHeight: gems.implicitHeight
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: gems
                    width: parent.width
                    spacing: Theme.gap * 1.5

                    PackRow {
                        width: parent.width
                        pack20: shop.element ? shop.element.btnPack20 : null
                        pack50: shop.element ? shop.element.btnPack50 : null
                        price20: shop.element ? shop.element.pack20Price : ""
                        price50: shop.element ? shop.element.pack50Price : ""
                    }
                    Text {
                        width: parent.width
                        text: "KIM NGUYÊN BẢO đổi được lấy HUY CHƯƠNG ở thẻ HUY CHƯƠNG."
                        color: Theme.textMuted
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                    }
                }
            }

            // Items: the packs alone.
            Item {
                objectName: "panelVatPham"
                property var element: shop.element ? shop.element.panelVatPham : null
                anchors.fill: parent
                visible: element ? element.active : false
                PackRow {
                    width: parent.width
                    pack20: shop.element ? shop.element.btnPack20b : null
                    pack50: shop.element ? shop.element.btnPack50b : null
                    price20: shop.element ? shop.element.pack20Price : ""
                    price50: shop.element ? shop.element.pack50Price : ""
                }
            }
        }
    }

    // Renting one theme.
    Item {
        objectName: "hirePanel"
        property var element: shop.element ? shop.element.hirePanel : null
        anchors.fill: parent
        visible: element ? element.active : false
        MouseArea { anchors.fill: parent }
        Rectangle { anchors.fill: parent; color: Theme.scrim }
        Rectangle {
            anchors.centerIn: parent
            width: Math.min(parent.width - 2 * Theme.margin, 960)
            height: hireColumn.implicitHeight + 2 * Theme.margin
            radius: Theme.panelRadius
            color: Theme.paper
            border.color: Theme.panelBorder
            border.width: Theme.panelBorderWidth
            Column {
                id: hireColumn
                anchors.centerIn: parent
                width: parent.width - 2 * Theme.margin
                spacing: Theme.gap * 1.5
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "THUÊ BÀN"
                    color: Theme.textDarkMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                    font.bold: true
                }
                Text {
                    objectName: "hireName"
                    property var element: shop.element ? shop.element.hireName : null
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: element ? element.text : ""
                    color: Theme.textDark
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontHeading
                    font.bold: true
                }
                BoardPicture {
                    objectName: "hireImage"
                    property var element: shop.element ? shop.element.hireImage : null
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 360
                    height: 400
                    source: element ? element.source : ""
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: Theme.gap
                    Repeater {
                        model: shop.element ? [shop.element.btnDay3, shop.element.btnDay7, shop.element.btnDay30] : []
                        ElementButton {
                            required property var modelData
                            element: modelData
                            implicitWidth: (hireColumn.width - 2 * Theme.gap) / 3
                            opacity: 1
                            label: modelData ? modelData.label.text : ""
                            fillColor: modelData && modelData.image.active ? Theme.buttonPrimary : Theme.buttonQuiet
                        }
                    }
                }
                Text {
                    objectName: "hirePrice"
                    property var element: shop.element ? shop.element.hirePrice : null
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: (element ? element.text : "") + " HC"
                    color: Theme.red
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontTitle
                    font.bold: true
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: Theme.gap * 2
                    ElementButton {
                        element: shop.element ? shop.element.btnHire : null
                        label: "THUÊ"
                    }
                    ElementButton {
                        element: shop.element ? shop.element.btnCloseHire : null
                        label: "HỦY"
                        fillColor: Theme.buttonQuiet
                    }
                }
            }
        }
    }

    // Linking an identity account.
    Item {
        objectName: "linkAccountPanel"
        property var element: shop.element ? shop.element.linkAccountPanel : null
        anchors.fill: parent
        visible: element ? element.active : false
        MouseArea { anchors.fill: parent }
        Rectangle { anchors.fill: parent; color: Theme.scrim }
        Rectangle {
            anchors.centerIn: parent
            width: Math.min(parent.width - 2 * Theme.margin, 960)
            height: linkColumn.implicitHeight + 2 * Theme.margin
            radius: Theme.panelRadius
            color: Theme.paper
            border.color: Theme.panelBorder
            border.width: Theme.panelBorderWidth
            Column {
                id: linkColumn
                anchors.centerIn: parent
                width: parent.width - 2 * Theme.margin
                spacing: Theme.gap * 1.5
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "LINK TÀI KHOẢN"
                    color: Theme.textDark
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontHeading
                    font.bold: true
                }
                ShopField {
                    width: parent.width
                    field: shop.element ? shop.element.inputUserName : null
                }
                ShopField {
                    width: parent.width
                    field: shop.element ? shop.element.inputPassword : null
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: Theme.gap * 2
                    ElementButton {
                        element: shop.element ? shop.element.btnLink : null
                        label: "LINK"
                    }
                    ElementButton {
                        element: shop.element ? shop.element.btnCloseLink : null
                        label: "ĐÓNG"
                        fillColor: Theme.buttonQuiet
                    }
                }
            }
        }
    }

    // Waiting for the store and the server.
    Item {
        objectName: "loading"
        property var element: shop.element ? shop.element.loading : null
        anchors.fill: parent
        visible: element ? element.active : false
        MouseArea { anchors.fill: parent }
        Rectangle { anchors.fill: parent; color: Theme.scrim }
        Rectangle {
            id: waitRing
            anchors.centerIn: parent
            width: 140
            height: 140
            radius: 70
            color: "transparent"
            border.color: Theme.gold
            border.width: 14
            Rectangle {
                width: 36
                height: 36
                radius: 18
                color: Theme.cinnabar
                x: parent.width / 2 - 18
                y: -11
            }
            RotationAnimation on rotation {
                from: 0
                to: 360
                duration: 1200
                loops: Animation.Infinite
                // Only while shown (an unqualified parent here is the file's root item).
                running: waitRing.visible
            }
        }
    }
}
