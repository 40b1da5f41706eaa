import QtQuick
import Pavonex

// The friends screen over the lobby: a dark card with the three tabs (search, friends, requests),
// the search field on the search tab, the rows of the current tab, the close button, and the
// challenge popup with the stake choice and the two games.
Item {
    id: popup

    property var element: null

    readonly property int tab: element ? element.currentTab : 0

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
        anchors.topMargin: Math.max(Theme.margin, parent.height * 0.06)
        anchors.bottomMargin: Math.max(Theme.margin, parent.height * 0.06)
        radius: Theme.panelRadius
        color: Theme.panel
        border.color: Theme.panelBorder
        border.width: Theme.panelBorderWidth

        Text {
            id: title
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: Theme.margin
            text: "BẠN BÈ"
            color: Theme.gold
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontTitle
            font.bold: true
        }

        ElementButton {
            element: popup.element ? popup.element.btnClose : null
            anchors.right: parent.right
            anchors.rightMargin: Theme.margin
            anchors.verticalCenter: title.verticalCenter
            implicitWidth: Theme.buttonHeight
            label: "✕"
            fillColor: Theme.buttonQuiet
        }

        // The three tabs; the chosen one carries its header (a gold underline and bright label).
        Row {
            id: tabs
            anchors.top: title.bottom
            anchors.topMargin: Theme.margin
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 2 * Theme.margin
            spacing: Theme.gap

            Repeater {
                model: [
                    { button: "searchTabBtn", header: "searchHeader", label: "TÌM KIẾM" },
                    { button: "friendTabBtn", header: "friendHeader", label: "BẠN BÈ" },
                    { button: "pendingTabBtn", header: "pendingHeader", label: "LỜI MỜI" }
                ]
                delegate: ElementButton {
                    required property var modelData
                    readonly property var header: popup.element ? popup.element[modelData.header] : null
                    readonly property bool chosen: header ? header.active : false
                    element: popup.element ? popup.element[modelData.button] : null
                    width: (tabs.width - 2 * tabs.spacing) / 3
                    label: modelData.label
                    labelSize: Theme.fontSmall
                    fillColor: chosen ? Theme.buttonPrimary : Theme.buttonQuiet
                    labelColor: chosen ? Theme.buttonText : Theme.textMuted

                    Rectangle {
                        objectName: parent.header ? parent.header.objectName : ""
                        property var element: parent.header
                        visible: parent.chosen
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.top: parent.bottom
                        anchors.topMargin: 10
                        width: parent.width * 0.6
                        height: 8
                        radius: 4
                        color: Theme.gold
                    }
                }
            }
        }

        // Search field and button, on the search tab only.
        Row {
            id: searchBar
            objectName: popup.element ? popup.element.searchPanel.objectName : ""
            property var element: popup.element ? popup.element.searchPanel : null
            visible: element ? element.active : false
            anchors.top: tabs.bottom
            anchors.topMargin: Theme.margin
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 2 * Theme.margin
            height: visible ? Theme.buttonHeight : 0
            spacing: Theme.gap

            Rectangle {
                width: parent.width - searchButton.width - parent.spacing
                height: Theme.buttonHeight
                radius: Theme.buttonRadius
                color: Theme.paper
                border.color: input.activeFocus ? Theme.gold : Theme.paperLine
                border.width: Theme.buttonBorder

                TextInput {
                    id: input
                    objectName: popup.element ? popup.element.searchInput.objectName : ""
                    property var element: popup.element ? popup.element.searchInput : null
                    anchors.fill: parent
                    anchors.leftMargin: 32
                    anchors.rightMargin: 32
                    verticalAlignment: TextInput.AlignVCenter
                    clip: true
                    color: Theme.textDark
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    text: element ? element.text : ""
                    onTextEdited: if (element) element.setText(text)
                    onAccepted: if (popup.element) popup.element.btnSearch.click()
                }
                Text {
                    anchors.fill: input
                    verticalAlignment: Text.AlignVCenter
                    visible: input.text.length === 0
                    text: input.element ? input.element.placeholder : ""
                    color: Theme.textDarkMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                }
            }
            ElementButton {
                id: searchButton
                element: popup.element ? popup.element.btnSearch : null
                label: "TÌM"
                implicitWidth: 220
            }
        }

        // The rows of the current tab.
        Flickable {
            id: rows
            anchors.top: searchBar.visible ? searchBar.bottom : tabs.bottom
            anchors.topMargin: Theme.margin
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: Theme.margin
            clip: true
            contentHeight: lists.implicitHeight
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: lists
                width: rows.width
                spacing: Theme.gap

                Repeater {
                    model: [
                        { panel: "searchPanel", content: "searchContent" },
                        { panel: "friendPanel", content: "friendContent" },
                        { panel: "pendingPanel", content: "pendingContent" }
                    ]
                    delegate: Column {
                        required property var modelData
                        readonly property var panel: popup.element ? popup.element[modelData.panel] : null
                        readonly property var content: popup.element ? popup.element[modelData.content] : null
                        objectName: content ? content.objectName : ""
                        property var element: content
                        visible: panel ? panel.active && content.count > 0 : false
                        width: lists.width
                        spacing: Theme.gap

                        Repeater {
                            model: parent.content ? parent.content.items : null
                            delegate: FriendCell {
                                element: model.element
                                rowIndex: index
                                width: lists.width
                            }
                        }
                    }
                }
            }
        }

        // What an empty tab says.
        Text {
            anchors.centerIn: rows
            width: rows.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            visible: popup.element !== null && !popup.element.challengePopup.active
                     && (popup.tab === 0 ? popup.element.searchContent.count === 0
                         : popup.tab === 1 ? popup.element.friendContent.count === 0
                         : popup.element.pendingContent.count === 0)
            text: popup.tab === 0 ? "Tìm bạn theo tên người chơi"
                  : popup.tab === 1 ? "Chưa có bạn bè nào" : "Không có lời mời kết bạn"
            color: Theme.textMuted
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
        }
    }

    // The challenge popup: who is challenged, the stake, and the game that sends the challenge.
    Item {
        id: challenge
        objectName: popup.element ? popup.element.challengePopup.objectName : ""
        property var element: popup.element ? popup.element.challengePopup : null
        anchors.fill: parent
        visible: element ? element.active : false

        MouseArea {
            anchors.fill: parent
        }
        Rectangle {
            anchors.fill: parent
            color: Theme.scrim
        }
        Rectangle {
            id: challengeCard
            anchors.centerIn: parent
            width: Math.min(parent.width - 2 * Theme.margin, 1000)
            height: challengeContent.implicitHeight + 2 * 64
            radius: Theme.panelRadius
            color: Theme.paper
            border.color: Theme.panelBorder
            border.width: 8

            Column {
                id: challengeContent
                anchors.centerIn: parent
                width: parent.width - 2 * 64
                spacing: 48

                Text {
                    objectName: "challengeDescription"
                    property var element: popup.element ? popup.element.challengeDescription : null
                    width: parent.width
                    text: element ? element.text : ""
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: Theme.textDark
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                }

                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "Mức cược"
                    color: Theme.textDarkMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                }

                // The stake levels as chips, one chosen.
                Flow {
                    width: parent.width
                    spacing: 16
                    Repeater {
                        model: popup.element ? popup.element.stakeToggles : null
                        delegate: ElementButton {
                            element: model.element
                            label: popup.element ? popup.element.stakeTitles[index] : ""
                            labelSize: Theme.fontCaption
                            // Two to a row where the type's floor makes the titles too long for three.
                            implicitWidth: Theme.fontCaption > 36 ? (challengeContent.width - 16) / 2
                                                                  : (challengeContent.width - 2 * 16) / 3
                            implicitHeight: 88
                            fillColor: element && element.isOn ? Theme.buttonSecondary : Theme.buttonQuiet
                            labelColor: element && element.isOn ? Theme.buttonText : Theme.textLight
                        }
                    }
                }

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: Theme.gap
                    ElementButton {
                        element: popup.element ? popup.element.btnCoTuong : null
                        label: "CỜ TƯỚNG"
                        implicitWidth: (challengeContent.width - Theme.gap) / 2
                    }
                    ElementButton {
                        element: popup.element ? popup.element.btnCoUp : null
                        label: "CỜ ÚP"
                        fillColor: Theme.buttonSecondary
                        implicitWidth: (challengeContent.width - Theme.gap) / 2
                    }
                }
                ElementButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    element: popup.element ? popup.element.btnChallengeCancel : null
                    label: "HỦY"
                    fillColor: Theme.buttonQuiet
                }
            }
        }
    }
}
