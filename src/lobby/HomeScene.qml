import QtQuick
import QtQuick.Window
import Pavonex
import "../platform/ui"

// The lobby: the user info bar on top, the news carousel, the two games, the highlighted matches
// and the bottom bar; over them the game choices, the inbox and the user's own panels.
Item {
    id: scene

    property var element: null
    // The lobby while it lives: it says when it starts to go, so that no binding reads its parts
    // while they are being destroyed.
    readonly property var home: element && element.alive ? element : null
    readonly property var info: home ? home.userInfo : null
    readonly property var bar: home ? home.bottomBar : null
    // Window pixels per canvas unit.
    readonly property real windowScale: width > 0 && Window.width > 0 ? Window.width / width : 1

    // Picture names of the elements ("avatars/3", "quanco/kingRed") are files of the art; a remote
    // picture arrives as a local file address.
    function pictureUrl(name) {
        if (!name)
            return ""
        if (name.indexOf(":") > 0)
            return name
        return "qrc:/assets/" + name + ".svg"
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Theme.woodTop }
            GradientStop { position: 0.45; color: Theme.woodMid }
            GradientStop { position: 1.0; color: Theme.woodBottom }
        }
    }
    // A faint board grid, as on the entry screen.
    Item {
        anchors.fill: parent
        opacity: 0.06
        Repeater {
            model: 9
            Rectangle { x: scene.width / 10 * (index + 1) - 2; width: 4; height: scene.height; color: Theme.paper }
        }
        Repeater {
            model: 16
            Rectangle { y: scene.height / 17 * (index + 1) - 2; width: scene.width; height: 4; color: Theme.paper }
        }
    }

    // ---------------------------------------------------------------- user info bar
    Item {
        id: userInfo
        objectName: "userInfo"
        property var element: scene.info
        x: Theme.margin
        width: parent.width - 2 * Theme.margin
        height: 190
        y: 40 - (scene.info ? scene.info.position.y : 0)

        Rectangle {
            anchors.fill: parent
            radius: 95
            color: Theme.panel
            border.color: Theme.panelBorder
            border.width: Theme.panelBorderWidth
        }

        Avatar {
            id: barAvatar
            objectName: "avatarButton"
            property var element: scene.info ? scene.info.avatarButton : null
            x: 15
            anchors.verticalCenter: parent.verticalCenter
            size: 160
            picture: scene.info ? scene.info.avatar.source : ""
            initial: nameText.text
            pressable: true
            onTapped: if (element) element.click()
        }

        Text {
            id: nameText
            objectName: "displayName"
            property var element: scene.info ? scene.info.displayName : null
            anchors.left: barAvatar.right
            anchors.leftMargin: 28
            anchors.right: balances.left
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: element ? element.text : ""
            color: Theme.textLight
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontHeading
            font.bold: true
        }

        Column {
            id: balances
            anchors.right: parent.right
            anchors.rightMargin: 28
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14

            Balance {
                objectName: "goldBalance"
                valueElement: scene.info ? scene.info.gold : null
                addedElement: scene.info ? scene.info.addedGold : null
                addButton: scene.info ? scene.info.addGoldButton : null
                coinColor: Theme.gold
                coinMark: "H"
            }
            Balance {
                objectName: "coinBalance"
                valueElement: scene.info ? scene.info.coin : null
                addedElement: scene.info ? scene.info.addedCoin : null
                addButton: scene.info ? scene.info.addCoinButton : null
                coinColor: "#7fd3c8"
                coinMark: "K"
            }
        }
    }

    // ---------------------------------------------------------------- banners
    Item {
        id: bannerArea
        objectName: "banners"
        property var element: scene.home ? scene.home.banners : null
        readonly property real unit: width / 1000
        anchors.horizontalCenter: parent.horizontalCenter
        y: userInfo.y + userInfo.height + 36
        width: 1000
        height: 400
        clip: true

        Rectangle {
            anchors.fill: parent
            radius: Theme.panelRadius
            color: "#33000000"
            border.color: "#55c9a46a"
            border.width: 3
            visible: bannerContent.count === 0
            Text {
                anchors.centerIn: parent
                text: "CỜ TƯỚNG · CỜ ÚP"
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontTitle
                font.bold: true
            }
        }

        Item {
            id: contentView
            objectName: "contentView"
            x: bannerArea.element ? bannerArea.element.contentOffset : 0
        }

        // The banners themselves, placed by the carousel.
        Repeater {
            id: bannerContent
            model: bannerArea.element ? bannerArea.element.itemsModel : null
            delegate: Item {
                id: bannerItem
                required property var element
                objectName: element ? element.objectName : ""
                x: contentView.x + (element ? element.position.x : 0)
                width: 1000
                height: bannerArea.height
                // Off the strip it is not drawn at all (the strip clips it anyway).
                visible: x + width > 0 && x < bannerArea.width

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 6
                    radius: Theme.panelRadius
                    gradient: Gradient {
                        GradientStop { position: 0; color: "#8c2b16" }
                        GradientStop { position: 1; color: "#3b1d0f" }
                    }
                    border.color: Theme.panelBorder
                    border.width: 4

                    Image {
                        anchors.fill: parent
                        anchors.margins: 4
                        source: bannerItem.element ? bannerItem.element.image.source : ""
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        // Decoded at the size it is drawn on the window, so a slide moves
                        // small pictures and the lobby keeps little memory for them; drawn
                        // pixel for pixel, not filtered again on each frame of a slide.
                        sourceSize.width: Math.ceil(width * scene.windowScale)
                        smooth: false
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    property real startX: 0
                    property real lastX: 0
                    property bool dragging: false
                    // In the strip's coordinates: the banner itself moves under the finger.
                    function stripX(mouse) { return mapToItem(bannerArea, mouse.x, 0).x }
                    onPressed: (mouse) => { startX = stripX(mouse); lastX = startX; dragging = false }
                    onPositionChanged: (mouse) => {
                        const x = stripX(mouse)
                        if (!dragging && Math.abs(x - startX) > 24) {
                            dragging = true
                            bannerArea.element.dragBegin()
                        }
                        if (dragging) {
                            bannerArea.element.dragBy(x - lastX)
                            lastX = x
                        }
                    }
                    onReleased: if (dragging) bannerArea.element.dragEnd()
                    onCanceled: if (dragging) bannerArea.element.dragEnd()
                    onClicked: if (!dragging && bannerItem.element) bannerItem.element.click()
                }
            }
        }
    }
    // Page dots under the banners.
    Row {
        id: dots
        objectName: "bannerPages"
        anchors.horizontalCenter: parent.horizontalCenter
        y: bannerArea.y + bannerArea.height + 18
        spacing: 18
        Repeater {
            model: scene.home ? scene.home.bannerPages.dots : null
            delegate: Rectangle {
                required property var element
                width: element && element.source === "dotActive" ? 48 : 20
                height: 20
                radius: 10
                color: element && element.source === "dotActive" ? Theme.gold : "#66f6e7c8"
            }
        }
    }

    // ---------------------------------------------------------------- the two games
    Row {
        id: games
        anchors.horizontalCenter: parent.horizontalCenter
        y: dots.y + 58
        spacing: 40

        GameButton {
            element: scene.home ? scene.home.btnCoTuong : null
            title: "CỜ TƯỚNG"
            subtitle: "Cờ tướng cổ điển"
            pieceText: "帥"
            accent: Theme.red
        }
        GameButton {
            element: scene.home ? scene.home.btnCoUp : null
            title: "CỜ ÚP"
            subtitle: "Quân úp bí ẩn"
            pieceText: "?"
            accent: Theme.jade
        }
    }

    Row {
        id: shortcuts
        anchors.horizontalCenter: parent.horizontalCenter
        y: games.y + games.height + 36
        spacing: 24
        ElementButton {
            element: scene.home ? scene.home.btnQuest : null
            width: 300; height: 100
            label: "Nhiệm vụ"
            labelSize: Theme.fontSmall
            fillColor: Theme.buttonQuiet
        }
        ElementButton {
            element: scene.home ? scene.home.btnTournament : null
            width: 300; height: 100
            label: "Giải đấu"
            labelSize: Theme.fontSmall
            fillColor: Theme.buttonQuiet
        }
        ElementButton {
            objectName: "btnMessageShortcut"
            element: scene.bar ? scene.bar.btnMessage : null
            width: 300; height: 100
            label: "Hộp thư"
            labelSize: Theme.fontSmall
            fillColor: Theme.buttonQuiet
        }
    }

    // ---------------------------------------------------------------- highlighted matches
    Rectangle {
        id: matchesPanel
        anchors.horizontalCenter: parent.horizontalCenter
        y: shortcuts.y + shortcuts.height + 40
        width: parent.width - 2 * Theme.margin
        height: bottomBar.y - y - 60
        radius: Theme.panelRadius
        color: Theme.panel
        border.color: Theme.panelBorder
        border.width: Theme.panelBorderWidth
        clip: true

        Text {
            id: matchesTitle
            x: 40
            y: 26
            text: "TRẬN ĐẤU NỔI BẬT"
            color: Theme.gold
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            font.bold: true
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 40
            anchors.verticalCenter: matchesTitle.verticalCenter
            text: "Chạm để xem"
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
        }

        Flickable {
            id: matchesFlick
            objectName: "importantMatchesContent"
            property var element: scene.home ? scene.home.importantMatchesContent : null
            anchors.fill: parent
            anchors.topMargin: 100
            anchors.margins: 24
            contentHeight: matchesColumn.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: matchesColumn
                width: matchesFlick.width
                spacing: 16
                Repeater {
                    model: matchesFlick.element ? matchesFlick.element.items : null
                    delegate: MatchRow {
                        width: matchesColumn.width
                    }
                }
            }
        }
        // Turns until the first list arrives.
        Item {
            objectName: "matchesSpinner"
            property var element: scene.home ? scene.home.matchesSpinner : null
            visible: element ? element.active : false
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 40
            width: 110
            height: 110
            rotation: element ? element.rotation : 0
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "transparent"
                border.width: 12
                border.color: Theme.gold
                opacity: 0.35
            }
            Rectangle {
                width: 28; height: 28; radius: 14
                color: Theme.cinnabar
                anchors.horizontalCenter: parent.horizontalCenter
                y: -8
            }
        }
        Text {
            objectName: "noMatchesText"
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 40
            visible: scene.home ? scene.home.noMatchesText.active && matchesFlick.element.count === 0 : false
            text: scene.home ? scene.home.noMatchesText.text : ""
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
        }
    }

    Text {
        objectName: "versionText"
        anchors.right: parent.right
        anchors.rightMargin: Theme.margin
        anchors.bottom: bottomBar.top
        anchors.bottomMargin: 12
        text: scene.home ? scene.home.versionText.text : ""
        color: Theme.textMuted
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
    }

    // ---------------------------------------------------------------- game choices
    // Each panel over the lobby is made when it opens, so the lobby starts light.
    Loader {
        anchors.fill: parent
        active: scene.home ? scene.home.cotuongPopup.active : false
        sourceComponent: Component {
            GameChoice {
                element: scene.home ? scene.home.cotuongPopup : null
                title: "CỜ TƯỚNG"
                otherTitle: "Sang CỜ ÚP"
                accent: Theme.red
            }
        }
    }
    Loader {
        anchors.fill: parent
        active: scene.home ? scene.home.coupPopup.active : false
        sourceComponent: Component {
            GameChoice {
                element: scene.home ? scene.home.coupPopup : null
                title: "CỜ ÚP"
                otherTitle: "Sang CỜ TƯỚNG"
                accent: Theme.jade
            }
        }
    }

    // ---------------------------------------------------------------- inbox
    Loader {
        anchors.fill: parent
        active: scene.home ? scene.home.messagePopup.active : false
        sourceComponent: Component {
            InboxView {
                element: scene.home ? scene.home.messagePopup : null
            }
        }
    }

    // ---------------------------------------------------------------- bottom bar
    Rectangle {
        id: bottomBar
        objectName: "bottomBar"
        property var element: scene.bar
        anchors.bottom: parent.bottom
        width: parent.width
        height: 210
        gradient: Gradient {
            GradientStop { position: 0; color: "#4a2a16" }
            GradientStop { position: 1; color: "#24150b" }
        }
        Rectangle { width: parent.width; height: 5; color: Theme.panelBorder }

        Row {
            anchors.centerIn: parent
            spacing: 10
            BarButton { element: scene.bar ? scene.bar.btnBack : null; label: "Quay lại"; glyph: "◀"; highlight: true }
            BarButton { element: scene.bar ? scene.bar.btnGift : null; label: "Vòng quay"; glyph: "✿" }
            BarButton {
                element: scene.bar ? scene.bar.btnFriend : null; label: "Bạn bè"; glyph: "☺"
                badge: scene.bar ? scene.bar.friendBadge : null
                badgeText: scene.bar ? scene.bar.inviteFriendCountText : null
            }
            BarButton {
                element: scene.bar ? scene.bar.btnMessage : null; label: "Hộp thư"; glyph: "✉"
                badge: scene.bar ? scene.bar.messageBadge : null
                badgeText: scene.bar ? scene.bar.unreadMessageText : null
            }
            BarButton { element: scene.bar ? scene.bar.btnShop : null; label: "Cửa hàng"; glyph: "◆" }
            BarButton { element: scene.bar ? scene.bar.btnTopPlayer : null; label: "Xếp hạng"; glyph: "♛" }
            BarButton { element: scene.bar ? scene.bar.btnSetting : null; label: "Cài đặt"; glyph: "⚙" }
        }
    }

    // ---------------------------------------------------------------- the user's panels
    Loader {
        anchors.fill: parent
        active: scene.info ? scene.info.userDetailInfoPanel.active || scene.info.userRenamePanel.active
                             || scene.info.changeAvatarPanel.active : false
        sourceComponent: Component {
            UserPanels {
                info: scene.info
            }
        }
    }

    // ================================================================ components

    component Avatar: Item {
        id: avatarItem
        property real size: 160
        property string picture: ""
        property string initial: ""
        property bool pressable: false
        signal tapped()
        width: size
        height: size
        scale: avatarTap.pressed ? Theme.pressScale : 1

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "#f3dfb4"
            border.color: Theme.gold
            border.width: 6
        }
        Image {
            id: avatarImage
            anchors.fill: parent
            anchors.margins: 10
            source: scene.pictureUrl(avatarItem.picture)
            sourceSize: Qt.size(width, height)
            fillMode: Image.PreserveAspectFit
            visible: status === Image.Ready
        }
        Text {
            anchors.centerIn: parent
            visible: avatarImage.status !== Image.Ready
            text: avatarItem.initial.length > 0 ? avatarItem.initial.charAt(0).toUpperCase() : "?"
            color: Theme.red
            font.family: Theme.fontFamily
            font.pixelSize: avatarItem.size * 0.45
            font.bold: true
        }
        MouseArea {
            id: avatarTap
            anchors.fill: parent
            enabled: avatarItem.pressable
            onClicked: avatarItem.tapped()
        }
    }

    component Balance: Item {
        id: balance
        property var valueElement: null
        property var addedElement: null
        property var addButton: null
        property color coinColor: Theme.gold
        property string coinMark: "H"
        width: 360
        height: 70

        Rectangle {
            anchors.fill: parent
            radius: 35
            color: "#66000000"
            border.color: "#55c9a46a"
            border.width: 2
        }
        Rectangle {
            id: coinIcon
            x: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 58; height: 58; radius: 29
            color: balance.coinColor
            border.color: Qt.darker(balance.coinColor, 1.5)
            border.width: 4
            Text {
                anchors.centerIn: parent
                text: balance.coinMark
                color: Theme.textDark
                font.family: Theme.fontFamily
                font.pixelSize: 32
                font.bold: true
            }
        }
        Text {
            objectName: balance.valueElement ? balance.valueElement.objectName : ""
            property var element: balance.valueElement
            anchors.left: coinIcon.right
            anchors.leftMargin: 14
            anchors.right: plus.left
            anchors.verticalCenter: parent.verticalCenter
            text: element ? element.text : ""
            color: Theme.textLight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            font.bold: true
            elide: Text.ElideRight
        }
        ElementButton {
            id: plus
            element: balance.addButton
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 58; height: 58; radius: 29
            implicitWidth: 58
            label: "+"
            labelSize: 44
            fillColor: Theme.jadeLight
        }
        // The floating change: rises from the balance and fades.
        Text {
            objectName: balance.addedElement ? balance.addedElement.objectName : ""
            property var element: balance.addedElement
            visible: element ? element.active : false
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height - 10 - (element ? element.position.y : 0)
            text: element ? element.text : ""
            color: element && element.text.charAt(0) === "-" ? Theme.negative : Theme.positive
            opacity: element ? element.opacity : 0
            style: Text.Outline
            styleColor: "#2b1a0e"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            font.bold: true
            z: 5
        }
    }

    component GameButton: Rectangle {
        id: game
        property var element: null
        property string title
        property string subtitle
        property string pieceText
        property color accent
        objectName: element ? element.objectName : ""
        visible: element ? element.active : false
        width: 480
        height: 340
        radius: Theme.panelRadius
        scale: gameTap.pressed ? Theme.pressScale : 1
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.lighter(game.accent, 1.25) }
            GradientStop { position: 1; color: Qt.darker(game.accent, 1.6) }
        }
        border.color: Theme.gold
        border.width: 5

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 34
            width: 150; height: 150; radius: 75
            color: Theme.paper
            border.color: game.accent
            border.width: 9
            Rectangle {
                anchors.centerIn: parent
                width: 116; height: 116; radius: 58
                color: "transparent"
                border.color: game.accent
                border.width: 3
            }
            Text {
                anchors.centerIn: parent
                text: game.pieceText
                color: game.accent
                font.pixelSize: 70
                font.bold: true
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 188
            text: game.title
            color: Theme.textLight
            style: Text.Outline
            styleColor: "#2b1a0e"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontTitle
            font.bold: true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 284
            text: game.subtitle
            color: Theme.paperDeep
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
        }
        MouseArea {
            id: gameTap
            anchors.fill: parent
            onClicked: game.element.click()
        }
    }

    component MatchRow: Rectangle {
        id: row
        required property var element
        objectName: element ? element.objectName : ""
        height: 176
        radius: 24
        color: rowTap.pressed ? "#40f6e7c8" : "#22f6e7c8"
        border.color: "#44c9a46a"
        border.width: 2
        scale: rowTap.pressed ? Theme.pressScale : 1

        Rectangle {
            id: kind
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            width: 96; height: 96; radius: 48
            color: row.element && row.element.gameType === 0 ? Theme.jade : Theme.red
            border.color: Theme.gold
            border.width: 4
            Text {
                anchors.centerIn: parent
                text: row.element && row.element.gameType === 0 ? "?" : "帥"
                color: Theme.paper
                font.pixelSize: 46
                font.bold: true
            }
        }
        Column {
            anchors.left: kind.right
            anchors.leftMargin: 24
            anchors.right: watch.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                objectName: "playerText"
                width: parent.width
                text: row.element ? row.element.playerText.text : ""
                color: Theme.textLight
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                font.bold: true
            }
            Row {
                spacing: 24
                Text {
                    objectName: "chessTypeText"
                    text: row.element ? row.element.chessTypeText.text : ""
                    color: Theme.paperDeep
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption - 4
                }
                Text {
                    objectName: "rankText"
                    text: row.element ? row.element.rankText.text : ""
                    color: Theme.gold
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption - 4
                }
            }
        }
        Rectangle {
            id: watch
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            width: 130; height: 76; radius: 38
            color: Theme.cinnabar
            Text {
                anchors.centerIn: parent
                text: "XEM"
                color: Theme.buttonText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
                font.bold: true
            }
        }
        MouseArea {
            id: rowTap
            anchors.fill: parent
            onClicked: row.element.click()
        }
    }

    component BarButton: Item {
        id: barButton
        property var element: null
        property string label
        property string glyph
        property bool highlight: false
        property var badge: null
        property var badgeText: null
        objectName: element ? element.objectName : ""
        visible: element ? element.active : false
        width: 142
        height: 180
        scale: barTap.pressed ? Theme.pressScale : 1

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 6
            width: 112; height: 112; radius: 32
            color: barButton.highlight ? Theme.cinnabar : Theme.buttonQuiet
            border.color: Theme.panelBorder
            border.width: 3
            Text {
                anchors.centerIn: parent
                text: barButton.glyph
                color: Theme.gold
                font.pixelSize: 60
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 128
            text: barButton.label
            color: Theme.textLight
            font.family: Theme.fontFamily
            font.pixelSize: 28
        }
        Rectangle {
            objectName: barButton.badge ? barButton.badge.objectName : ""
            visible: barButton.badge ? barButton.badge.active : false
            x: parent.width - width - 4
            y: 0
            width: Math.max(52, badgeLabel.implicitWidth + 24)
            height: 52
            radius: 26
            color: Theme.red
            border.color: Theme.paper
            border.width: 3
            Text {
                id: badgeLabel
                anchors.centerIn: parent
                text: barButton.badgeText ? barButton.badgeText.text : ""
                color: "white"
                font.family: Theme.fontFamily
                font.pixelSize: 28
                font.bold: true
            }
        }
        MouseArea {
            id: barTap
            anchors.fill: parent
            onClicked: barButton.element.click()
        }
    }

    // A game's stake choice: the five levels (those the server offers) and the explanation.
    component GameChoice: Item {
        id: choice
        property var element: null
        property string title
        property string otherTitle
        property color accent
        objectName: element ? element.objectName : ""
        visible: element ? element.active : false
        anchors.fill: parent

        readonly property var levelTitles: ["TÂN BINH", "PHỔ THÔNG", "CAO THỦ", "TINH ANH", "ĐẠI SƯ"]
        readonly property var stakes: ["1.000", "3.000", "8.000", "30.000", "125.000"]
        readonly property var leastGold: ["2.000", "6.000", "16.000", "60.000", "250.000"]

        // Touches below the bars do not reach the lobby.
        MouseArea {
            x: 0; y: userInfo.y + userInfo.height
            width: parent.width
            height: bottomBar.y - y
        }
        Rectangle {
            x: 0; y: userInfo.y + userInfo.height + 20
            width: parent.width
            height: bottomBar.y - y
            color: "#e6241509"
        }
        Rectangle {
            id: card
            anchors.horizontalCenter: parent.horizontalCenter
            y: userInfo.y + userInfo.height + 50
            width: parent.width - 2 * Theme.margin
            height: bottomBar.y - y - 30
            radius: Theme.panelRadius
            color: Theme.panel
            border.color: Theme.panelBorder
            border.width: Theme.panelBorderWidth

            Text {
                id: choiceTitle
                anchors.horizontalCenter: parent.horizontalCenter
                y: 40
                text: choice.title
                color: Theme.gold
                style: Text.Outline
                styleColor: "#2b1a0e"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontTitle
                font.bold: true
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: choiceTitle.bottom
                anchors.topMargin: 6
                text: "Chọn sàn đấu"
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
            }

            Column {
                id: levels
                objectName: "buttonParent"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 220
                spacing: 26
                Repeater {
                    model: choice.element ? choice.element.levels : null
                    delegate: Rectangle {
                        id: level
                        required property var element
                        required property int index
                        objectName: element ? element.objectName : ""
                        visible: element ? element.active : false
                        width: card.width - 100
                        height: 150
                        radius: 34
                        scale: levelTap.pressed ? Theme.pressScale : 1
                        gradient: Gradient {
                            GradientStop { position: 0; color: Qt.lighter(choice.accent, 1.15 + 0.05 * level.index) }
                            GradientStop { position: 1; color: Qt.darker(choice.accent, 1.5) }
                        }
                        border.color: Theme.gold
                        border.width: 4
                        Row {
                            x: 34
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 10
                            Repeater {
                                model: level.index + 1
                                Text { text: "★"; color: Theme.gold; font.pixelSize: 38 }
                            }
                        }
                        Text {
                            anchors.centerIn: parent
                            text: choice.levelTitles[level.index]
                            color: Theme.textLight
                            style: Text.Outline
                            styleColor: "#2b1a0e"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontHeading
                            font.bold: true
                        }
                        Text {
                            anchors.right: parent.right
                            anchors.rightMargin: 34
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Cược " + choice.stakes[level.index]
                            color: Theme.paper
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                        }
                        MouseArea {
                            id: levelTap
                            anchors.fill: parent
                            onClicked: level.element.click()
                        }
                    }
                }
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 40
                spacing: 30
                ElementButton {
                    element: choice.element ? choice.element.btnOtherGame : null
                    width: 420
                    label: choice.otherTitle
                    fillColor: Theme.buttonQuiet
                }
                ElementButton {
                    element: choice.element ? choice.element.btnVuotAi : null
                    width: 420
                    label: "Vượt ải"
                    fillColor: Theme.buttonQuiet
                }
            }
        }

        // The explanation of a level, shown the first time it is chosen.
        Item {
            id: tutorial
            objectName: "tutorial"
            property var element: choice.element ? choice.element.tutorial : null
            anchors.fill: parent
            visible: element ? element.active : false

            MouseArea { anchors.fill: parent }
            Rectangle { anchors.fill: parent; color: Theme.scrim }
            Rectangle {
                anchors.centerIn: parent
                width: parent.width - 120
                height: tutorialColumn.implicitHeight + 120
                radius: Theme.panelRadius
                color: Theme.paper
                border.color: "#7a4a1e"
                border.width: 8

                Column {
                    id: tutorialColumn
                    anchors.centerIn: parent
                    width: parent.width - 110
                    spacing: 36
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: choice.element ? choice.title + " · " + choice.levelTitles[choice.element.m_timeType] : ""
                        color: Theme.red
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontHeading
                        font.bold: true
                    }
                    Repeater {
                        model: choice.element ? choice.element.texts : null
                        delegate: Text {
                            required property var element
                            objectName: element ? element.objectName : ""
                            visible: element ? element.active : false
                            width: tutorialColumn.width
                            text: element ? element.text : ""
                            wrapMode: Text.Wrap
                            color: Theme.textDark
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                            lineHeight: 1.15
                        }
                    }
                    Item {
                        objectName: "remember"
                        property var element: choice.element ? choice.element.remember : null
                        width: parent.width
                        height: 80
                        Row {
                            spacing: 24
                            anchors.verticalCenter: parent.verticalCenter
                            Rectangle {
                                width: 64; height: 64; radius: 14
                                color: "white"
                                border.color: Theme.textDarkMuted
                                border.width: 4
                                Text {
                                    anchors.centerIn: parent
                                    visible: choice.element ? choice.element.remember.isOn : false
                                    text: "✔"
                                    color: Theme.jade
                                    font.pixelSize: 50
                                    font.bold: true
                                }
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Không hiện lại giải thích này"
                                color: Theme.textDarkMuted
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSmall
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: parent.element.click()
                        }
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 40
                        ElementButton {
                            element: choice.element ? choice.element.btnClose : null
                            width: 340
                            label: "Đóng"
                            fillColor: Theme.buttonQuiet
                        }
                        ElementButton {
                            element: choice.element ? choice.element.btnDone : null
                            width: 340
                            label: "CHƠI"
                        }
                    }
                }
            }
        }

        // Toasts of the popup (not enough gold).
        PopupLayer {
            element: choice.element
        }
    }

    component InboxView: Item {
        id: inbox
        property var element: null
        objectName: element ? element.objectName : ""
        visible: element ? element.active : false
        anchors.fill: parent

        MouseArea { anchors.fill: parent }
        Rectangle { anchors.fill: parent; color: Theme.scrim }
        Rectangle {
            id: inboxCard
            anchors.horizontalCenter: parent.horizontalCenter
            y: userInfo.y + userInfo.height + 50
            width: parent.width - 2 * Theme.margin
            height: bottomBar.y - y - 30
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
                            height: 170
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
                                anchors.left: toggle.right
                                anchors.leftMargin: 24
                                anchors.right: view.left
                                anchors.rightMargin: 16
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8
                                Text {
                                    objectName: "title"
                                    width: parent.width
                                    text: message.element ? message.element.title.text : ""
                                    elide: Text.ElideRight
                                    color: Theme.textDark
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontSmall
                                    font.bold: true
                                }
                                Text {
                                    objectName: "sender"
                                    width: parent.width
                                    text: message.element ? message.element.sender.text : ""
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    color: Theme.textDarkMuted
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption - 2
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
                        text: inbox.element ? inbox.element.detailTitle.text : ""
                        color: Theme.red
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontHeading
                        font.bold: true
                    }
                    Text {
                        objectName: "detailText"
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: inbox.element ? inbox.element.detailText.text : ""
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
}
