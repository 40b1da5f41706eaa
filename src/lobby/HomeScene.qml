import QtQuick
import QtQuick.Window
import Pavonex
import "../platform/ui"

// The lobby: the user info bar on top, the news carousel, the two games, the highlighted matches
// and the bottom bar; over them the game choices, the inbox and the user's own panels. In a
// landscape window (wider than tall) the news, the games and the shortcuts make one column and
// the highlighted matches another beside it.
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
    readonly property bool landscape: width > height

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
            pixelScale: scene.windowScale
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
            }
            Balance {
                objectName: "coinBalance"
                valueElement: scene.info ? scene.info.coin : null
                addedElement: scene.info ? scene.info.addedCoin : null
                addButton: scene.info ? scene.info.addCoinButton : null
                gem: true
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
                    // Small enough that the picture's square corners stay inside the card's
                    // rounding: the picture is opaque (see below) and covers them.
                    radius: 12
                    gradient: Gradient {
                        GradientStop { position: 0; color: "#8c2b16" }
                        GradientStop { position: 1; color: "#3b1d0f" }
                    }
                    border.color: Theme.panelBorder
                    border.width: 4

                    Image {
                        objectName: "bannerPicture"
                        readonly property string file: bannerItem.element ? bannerItem.element.image.source : ""
                        anchors.fill: parent
                        anchors.margins: 4
                        // The cached file made once at the size it is drawn on the window, off
                        // the GUI thread, and laid on the card's frame colour where the picture
                        // is transparent (its rounded corners): an opaque picture, so the frames
                        // of a slide paint it alone and nothing under it.
                        source: file.startsWith("file://")
                                ? "image://opaque/" + String(Theme.panelBorder).slice(1) + file.slice(7)
                                : file
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        sourceSize.width: Math.ceil(width * scene.windowScale)
                        // Drawn pixel for pixel, not filtered again on each frame of a slide.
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
            piece: "quanco/kingRed"
            accent: Theme.red
            pixelScale: scene.windowScale
        }
        GameButton {
            element: scene.home ? scene.home.btnCoUp : null
            title: "CỜ ÚP"
            subtitle: "Quân úp bí ẩn"
            piece: "quanco/do-8"
            accent: Theme.jade
            pixelScale: scene.windowScale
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

            // Rewards waiting to be claimed.
            Rectangle {
                objectName: "questBadge"
                property var text: scene.home ? scene.home.questBadgeText : null
                visible: text ? text.active : false
                x: parent.width - width * 0.7
                y: -height * 0.3
                width: Math.max(52, questBadgeLabel.implicitWidth + 24)
                height: 52
                radius: 26
                color: Theme.red
                border.color: Theme.paper
                border.width: 3
                Text {
                    id: questBadgeLabel
                    anchors.centerIn: parent
                    text: parent.text ? parent.text.text : ""
                    color: "white"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    font.bold: true
                }
            }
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
            // The model turns negative for clockwise; the view turns positive for clockwise.
            rotation: element ? -element.rotation : 0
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

    // Landscape only: the column of the news, the two games and the shortcuts, centred in the
    // band between the bars.
    Item {
        id: leftColumn
        readonly property real contentHeight: bannerArea.height + 18 + 58 + games.height + 36 + shortcuts.height
        readonly property real band: bottomBar.y - userInfo.y - userInfo.height
        x: Theme.margin
        y: userInfo.y + userInfo.height + Math.max(36, (band - contentHeight) / 2)
        width: 1080
        height: contentHeight
    }

    // ---------------------------------------------------------------- game choices
    // Each panel over the lobby is made when it opens, so the lobby starts light.
    Loader {
        anchors.fill: parent
        active: scene.home ? scene.home.cotuongPopup.active : false
        sourceComponent: Component {
            GameChoice {
                element: scene.home ? scene.home.cotuongPopup : null
                topEdge: userInfo.y + userInfo.height
                bottomEdge: bottomBar.y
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
                topEdge: userInfo.y + userInfo.height
                bottomEdge: bottomBar.y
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
                topEdge: userInfo.y + userInfo.height
                bottomEdge: bottomBar.y
            }
        }
    }

    // ---------------------------------------------------------------- bottom bar
    Rectangle {
        id: bottomBar
        objectName: "bottomBar"
        property var element: scene.bar
        // The shop hides the bar while it is open.
        visible: element ? element.active : true
        anchors.bottom: parent.bottom
        width: parent.width
        // Taller where a narrow bar puts labels over two lines.
        height: Math.max(210, barRow.height + 24)
        gradient: Gradient {
            GradientStop { position: 0; color: "#4a2a16" }
            GradientStop { position: 1; color: "#24150b" }
        }
        Rectangle { width: parent.width; height: 5; color: Theme.panelBorder }

        Row {
            id: barRow
            anchors.centerIn: parent
            spacing: 4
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

    states: State {
        name: "landscape"
        when: scene.landscape
        AnchorChanges { target: bannerArea; anchors.horizontalCenter: leftColumn.horizontalCenter }
        PropertyChanges { target: bannerArea; y: leftColumn.y }
        AnchorChanges { target: dots; anchors.horizontalCenter: leftColumn.horizontalCenter }
        AnchorChanges { target: games; anchors.horizontalCenter: leftColumn.horizontalCenter }
        AnchorChanges { target: shortcuts; anchors.horizontalCenter: leftColumn.horizontalCenter }
        AnchorChanges { target: matchesPanel; anchors.horizontalCenter: undefined }
        PropertyChanges {
            target: matchesPanel
            x: leftColumn.x + leftColumn.width + 60
            y: userInfo.y + userInfo.height + 36
            width: scene.width - x - Theme.margin
            height: bottomBar.y - y - 36
        }
    }
}
