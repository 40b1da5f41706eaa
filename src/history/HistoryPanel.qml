import QtQuick
import Pavonex

// The "LỊCH SỬ" list over the panel that opened it: one's finished matches, newest first. A row
// shows the opponent and the result on top, the game and the date under it, the gold and rating
// change last, with small buttons to copy and save the game text. Older rows are read when the
// last row comes near.
Item {
    id: panel

    property var element: null

    objectName: element ? element.objectName : ""
    anchors.fill: parent
    visible: element ? element.active : false

    MouseArea { anchors.fill: parent }
    Rectangle { anchors.fill: parent; color: Theme.scrim }

    Rectangle {
        id: card
        anchors.fill: parent
        anchors.margins: Theme.margin
        anchors.topMargin: Math.max(Theme.margin, parent.height * 0.06)
        anchors.bottomMargin: Math.max(Theme.margin, parent.height * 0.06)
        radius: Theme.panelRadius
        color: Theme.paper
        border.color: "#7a4a1e"
        border.width: 8

        Text {
            id: heading
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 48
            text: "LỊCH SỬ"
            color: Theme.red
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontTitle
            font.bold: true
        }

        ListView {
            id: list
            objectName: "historyRows"
            anchors.top: heading.bottom
            anchors.topMargin: Theme.gap
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: footer.top
            anchors.leftMargin: 40
            anchors.rightMargin: 40
            anchors.bottomMargin: Theme.gap
            clip: true
            spacing: 12
            boundsBehavior: Flickable.StopAtBounds
            model: panel.element ? panel.element.rows.items : null

            delegate: Rectangle {
                id: row
                required property var element
                required property int index
                objectName: element ? element.objectName : ""
                width: list.width
                height: Math.max(rowColumn.implicitHeight, buttons.implicitHeight) + 40
                radius: 20
                color: index % 2 ? Theme.paperDeep : "#fff4dc"
                border.color: Theme.paperLine
                border.width: 2
                scale: press.pressed ? 0.98 : 1
                // The last row coming into view (or into the view's cache) asks for the next page.
                Component.onCompleted: if (index === list.count - 1 && panel.element) Qt.callLater(panel.element.LoadMore)
                readonly property color outcomeColor: !element ? Theme.textDark
                                                     : element.outcome > 0 ? Theme.jade
                                                     : element.outcome < 0 ? Theme.red : Theme.textDarkMuted

                MouseArea {
                    id: press
                    anchors.fill: parent
                    onClicked: row.element.click()
                }

                Column {
                    id: rowColumn
                    anchors.left: parent.left
                    anchors.right: buttons.left
                    anchors.leftMargin: 32
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8

                    Item {
                        width: parent.width
                        height: Math.max(opponent.implicitHeight, result.implicitHeight)
                        Text {
                            id: opponent
                            objectName: "opponentText"
                            anchors.left: parent.left
                            anchors.right: result.left
                            anchors.rightMargin: 16
                            text: row.element ? row.element.opponentText.text : ""
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: Theme.fontCaption
                            color: Theme.textDark
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                            font.bold: true
                        }
                        Text {
                            id: result
                            objectName: "resultText"
                            anchors.right: parent.right
                            anchors.verticalCenter: opponent.verticalCenter
                            text: Theme.keepNames(row.element ? row.element.resultText.text : "")
                            color: row.outcomeColor
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSmall
                            font.bold: true
                        }
                    }
                    Text {
                        objectName: "gameText"
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: Theme.keepNames(row.element ? row.element.gameText.text : "") +
                              (row.element && row.element.dateText.text !== "" ? "  ·  " + row.element.dateText.text : "")
                        color: Theme.textDarkMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                    }
                    Text {
                        objectName: "changeText"
                        width: parent.width
                        visible: text !== ""
                        wrapMode: Text.Wrap
                        text: Theme.keepNames(row.element ? row.element.changeText.text : "")
                        color: row.outcomeColor
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        font.bold: true
                    }
                }

                Column {
                    id: buttons
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    ElementButton {
                        element: row.element ? row.element.btnCopy : null
                        implicitWidth: Math.max(150, labelWidth + 48)
                        implicitHeight: 72
                        label: "CHÉP"
                        labelSize: Theme.fontCaption
                        fillColor: Theme.buttonQuiet
                    }
                    ElementButton {
                        element: row.element ? row.element.btnSave : null
                        implicitWidth: Math.max(150, labelWidth + 48)
                        implicitHeight: 72
                        label: "LƯU"
                        labelSize: Theme.fontCaption
                        fillColor: Theme.buttonQuiet
                    }
                }
            }
        }

        Text {
            objectName: "emptyText"
            anchors.centerIn: list
            visible: panel.element ? panel.element.emptyText.active : false
            text: panel.element ? panel.element.emptyText.text : ""
            color: Theme.textDarkMuted
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
        }

        Row {
            id: footer
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 40
            spacing: 24
            ElementButton {
                element: panel.element ? panel.element.btnPaste : null
                label: "DÁN VÁN CỜ"
                fillColor: Theme.jade
            }
            ElementButton {
                element: panel.element ? panel.element.btnClose : null
                width: 240
                label: "Đóng"
                fillColor: Theme.buttonQuiet
            }
        }
    }
    PopupLayer { element: panel.element }
}
