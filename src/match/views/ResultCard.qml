import QtQuick
import Pavonex

// The end of a match: the outcome, how it came about, and what it changed for the player, on a
// card at the foot of the screen so the final board stays in sight above it. Only a light dim
// lies over the board; touches do not reach it.
Item {
    id: card

    property var element: null
    property string firstLabel: ""
    property string secondLabel: ""
    property color firstColor: Theme.buttonPrimary
    property color secondColor: Theme.buttonQuiet
    // The rematch offered on this panel (a RematchOffer element), if any.
    property var rematch: null
    // Where the card stands across: the whole screen, or in a landscape window the column beside
    // the board, so the final position stays in sight.
    property real columnX: 0
    property real columnWidth: width

    objectName: element ? element.objectName : ""
    visible: element ? element.active : false
    anchors.fill: parent

    // Made on its first show: most screens never end a match.
    property bool used: false
    onVisibleChanged: if (visible) used = true

    Loader {
        anchors.fill: parent
        active: card.used
        sourceComponent: Item {
            MouseArea { anchors.fill: parent }
            Rectangle { anchors.fill: parent; color: "#40000000" }
            // The keyboard comes to the panel's buttons when the match ends, and stays with them.
            FocusTrap { active: card.visible }

            Rectangle {
                // Marks the panel's card for the width checks; no name, so automation paths stay as they were.
                readonly property bool panelCard: true
                x: card.columnX + (card.columnWidth - width) / 2
                anchors.bottom: parent.bottom
                anchors.bottomMargin: Theme.margin
                width: Math.min(card.columnWidth - 2 * Theme.margin, 1000)
                height: content.implicitHeight + 96
                radius: Theme.panelRadius
                color: Theme.paper
                border.color: Theme.panelBorder
                border.width: 8

                Column {
                    id: content
                    anchors.centerIn: parent
                    width: parent.width - 96
                    spacing: Theme.gap

                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "KẾT THÚC VÁN CỜ"
                        color: Theme.textDarkMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        font.bold: true
                    }
                    Text {
                        objectName: "title"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: card.element ? card.element.title.text : ""
                        color: Theme.textDark
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontTitle
                        font.bold: true
                    }
                    Text {
                        objectName: "reason"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: card.element ? card.element.reason.text : ""
                        color: Theme.textDarkMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                    }
                    // This player's gains and losses, green up and red down.
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: Theme.gap
                        visible: gold.text !== "" || elo.text !== ""
                        Rectangle {
                            id: goldPill
                            visible: gold.text !== ""
                            width: visible ? gold.implicitWidth + 56 : 0
                            height: 76
                            radius: 38
                            color: Theme.paperDeep
                            Text {
                                id: gold
                                objectName: "goldChange"
                                anchors.centerIn: parent
                                text: card.element ? card.element.goldChange.text : ""
                                color: text.charAt(0) === "-" ? Theme.red : text.charAt(0) === "+" ? Theme.jade : Theme.textDarkMuted
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSmall
                                font.bold: true
                            }
                        }
                        Rectangle {
                            id: eloPill
                            visible: elo.text !== ""
                            width: visible ? elo.implicitWidth + 56 : 0
                            height: 76
                            radius: 38
                            color: Theme.paperDeep
                            Text {
                                id: elo
                                objectName: "eloChange"
                                anchors.centerIn: parent
                                text: card.element ? card.element.eloChange.text : ""
                                color: text.charAt(0) === "-" ? Theme.red : text.charAt(0) === "+" ? Theme.jade : Theme.textDarkMuted
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSmall
                                font.bold: true
                            }
                        }
                    }
                    Item { width: 1; height: Theme.gap }
                    RematchBar {
                        width: parent.width
                        offer: card.rematch
                    }
                    // The match just ended, move by move, beside the two ways on: one row keeps the
                    // card low enough for the opponent's half of the board to stay in sight.
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 24
                        ElementButton {
                            implicitWidth: (content.width - 48) / 3
                            element: card.element ? card.element.btnReplay : null
                            label: "XEM LẠI"
                            fillColor: Theme.buttonQuiet
                        }
                        ElementButton {
                            implicitWidth: (content.width - 48) / 3
                            element: card.element ? card.element.btnFirst : null
                            label: card.firstLabel
                            fillColor: card.firstColor
                        }
                        ElementButton {
                            implicitWidth: (content.width - 48) / 3
                            element: card.element ? card.element.btnSecond : null
                            label: card.secondLabel
                            fillColor: card.secondColor
                        }
                    }
                    // What the next match costs, rematch or play on, before either is tapped (the
                    // gold pill above is the match that ended).
                    Text {
                        objectName: "nextStake"
                        readonly property var element: card.rematch ? card.rematch.nextStake : null
                        width: parent.width
                        visible: text !== "" && card.rematch !== null && card.rematch.active
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        // Where the card is narrow the line breaks before the amount, which stays
                        // with its unit.
                        text: Theme.keepNames(element ? element.text : "").replace(/(\d) /g, "$1\u00a0")
                        color: Theme.textDarkMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        font.bold: true
                    }
                }
            }
        }
    }
}
