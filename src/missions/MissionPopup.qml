import QtQuick
import Pavonex

// The daily missions: a panel of rows, each with its title, a progress bar with its count, the gold
// it pays and its claim button; the reset time and the close button under them.
Item {
    id: popup

    property var element: null
    readonly property real panelWidth: Math.min(width - 2 * Theme.margin, 1000)

    MouseArea { anchors.fill: parent }
    Rectangle { anchors.fill: parent; color: Theme.scrim }

    Rectangle {
        id: panel
        anchors.centerIn: parent
        width: popup.panelWidth
        height: Math.min(popup.height - 2 * Theme.margin, content.implicitHeight + 2 * Theme.margin)
        radius: Theme.panelRadius
        color: Theme.woodMid
        border.color: Theme.panelBorder
        border.width: Theme.panelBorderWidth

        Column {
            id: content
            anchors.fill: parent
            anchors.margins: Theme.margin
            spacing: Theme.gap

            Text {
                width: parent.width
                text: popup.element ? popup.element.title : ""
                horizontalAlignment: Text.AlignHCenter
                color: Theme.gold
                style: Text.Outline
                styleColor: Theme.woodBottom
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontHeading
                font.bold: true
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Theme.fontSmall
            }

            Text {
                objectName: "emptyText"
                width: parent.width
                visible: popup.element ? popup.element.emptyText.active : false
                text: popup.element ? popup.element.emptyText.text : ""
                horizontalAlignment: Text.AlignHCenter
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
            }

            Repeater {
                model: popup.element ? popup.element.missionList.items : null
                delegate: Rectangle {
                    id: row
                    required property var element
                    objectName: element ? element.objectName : ""
                    width: content.width
                    height: 220
                    radius: Theme.panelRadius / 2
                    color: Theme.paper
                    border.color: row.element && row.element.done && !row.element.claimed ? Theme.gold
                                                                                          : Theme.paperLine
                    border.width: row.element && row.element.done && !row.element.claimed ? 6 : 3

                    Text {
                        id: titleText
                        x: Theme.margin * 0.75
                        y: 24
                        width: claimButton.x - x - Theme.gap
                        text: row.element ? row.element.title : ""
                        color: Theme.textDark
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        font.bold: true
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: Theme.fontCaption
                    }

                    // The progress bar, with its count inside.
                    Rectangle {
                        id: bar
                        x: titleText.x
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 30
                        width: titleText.width * 0.68
                        height: 52
                        radius: height / 2
                        color: Theme.paperDeep
                        border.color: Theme.paperLine
                        border.width: 3
                        Rectangle {
                            x: 3; y: 3
                            height: parent.height - 6
                            width: (parent.width - 6) * (row.element ? row.element.progress : 0)
                            radius: height / 2
                            color: row.element && row.element.done ? Theme.jadeLight : Theme.gold
                            visible: width > 0
                        }
                        Text {
                            anchors.centerIn: parent
                            text: row.element ? row.element.progressText : ""
                            color: Theme.textDark
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            font.bold: true
                        }
                    }

                    Text {
                        anchors.left: bar.right
                        anchors.leftMargin: Theme.gap
                        anchors.right: titleText.right
                        anchors.verticalCenter: bar.verticalCenter
                        text: row.element ? row.element.rewardText : ""
                        color: Theme.red
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                        font.bold: true
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 22
                    }

                    ElementButton {
                        id: claimButton
                        element: row.element ? row.element.btnClaim : null
                        anchors.right: parent.right
                        anchors.rightMargin: Theme.margin * 0.75
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: Math.min(260, row.width * 0.3)
                        label: row.element ? row.element.claimLabel : ""
                        labelSize: Theme.fontSmall
                        fillColor: row.element && row.element.claimed ? Theme.buttonQuiet : Theme.buttonPrimary
                        // A mission not done yet: dimmed as nothing to take, though a tap says what is left.
                        opacity: row.element && row.element.done && element && element.interactable ? 1 : 0.5
                    }
                }
            }

            Text {
                width: parent.width
                text: popup.element ? popup.element.resetsText : ""
                horizontalAlignment: Text.AlignHCenter
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
            }

            ElementButton {
                element: popup.element ? popup.element.btnClose : null
                anchors.horizontalCenter: parent.horizontalCenter
                label: "ĐÓNG"
                fillColor: Theme.buttonQuiet
            }
        }
    }
}
