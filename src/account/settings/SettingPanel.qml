import QtQuick
import Pavonex
import "../../platform/ui"
import "../login"

// The settings panel over the screen that opened it: the two switches, the ways to the rules,
// terms and support, account linking and logout; the rules viewer, the terms and the link popup
// open over it.
Item {
    id: panel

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
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.margin, 960)
        height: content.implicitHeight + 2 * Theme.margin + 40
        radius: Theme.panelRadius
        color: Theme.panel
        border.color: Theme.panelBorder
        border.width: Theme.panelBorderWidth

        Column {
            id: content
            anchors.top: parent.top
            anchors.topMargin: Theme.margin
            anchors.horizontalCenter: parent.horizontalCenter
            width: card.width - 2 * Theme.margin - 40
            spacing: Theme.gap + 8

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "CÀI ĐẶT"
                color: Theme.gold
                style: Text.Outline
                styleColor: Theme.textDark
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontTitle
                font.bold: true
            }

            ElementSwitch {
                width: parent.width
                element: panel.element ? panel.element.sound : null
                label: "Âm thanh"
            }
            ElementSwitch {
                width: parent.width
                element: panel.element ? panel.element.background : null
                label: "Nhạc nền"
            }
            ElementSwitch {
                width: parent.width
                element: panel.element ? panel.element.moveCoordinates : null
                label: "Nước đi theo tọa độ"
            }
            ElementSwitch {
                width: parent.width
                element: panel.element ? panel.element.premove : null
                label: "Đi trước khi chờ đối thủ"
            }
            ElementSwitch {
                width: parent.width
                element: panel.element ? panel.element.confirmMove : null
                label: "Chạm hai lần để đi"
            }
            ElementSwitch {
                width: parent.width
                element: panel.element ? panel.element.turnAlerts : null
                label: "Báo khi đến lượt"
            }

            Grid {
                width: parent.width
                columns: 2
                spacing: Theme.gap
                readonly property real cell: (width - spacing) / 2

                ElementButton {
                    width: parent.cell
                    element: panel.element ? panel.element.btnTutorial : null
                    label: "LUẬT CHƠI"
                    fillColor: Theme.buttonSecondary
                }
                ElementButton {
                    width: parent.cell
                    element: panel.element ? panel.element.btnTerm : null
                    label: "ĐIỀU KHOẢN"
                    fillColor: Theme.buttonSecondary
                }
                ElementButton {
                    width: parent.cell
                    element: panel.element ? panel.element.btnLinkAccount : null
                    label: "LIÊN KẾT TK"
                    fillColor: Theme.buttonQuiet
                }
                ElementButton {
                    width: parent.cell
                    element: panel.element ? panel.element.btnLinkFacebook : null
                    label: "FACEBOOK"
                    fillColor: "#1f4e96"
                }
                ElementButton {
                    width: parent.cell
                    element: panel.element ? panel.element.btnSupport : null
                    label: "HỖ TRỢ"
                    fillColor: Theme.buttonQuiet
                }
                ElementButton {
                    width: parent.cell
                    element: panel.element ? panel.element.btnLogout : null
                    label: "ĐĂNG XUẤT"
                    fillColor: Theme.buttonPrimary
                }
            }

            ElementButton {
                width: parent.width
                element: panel.element ? panel.element.btnClose : null
                label: "ĐÓNG"
                fillColor: Theme.buttonQuiet
            }
        }
    }

    // The rules viewer, two tabs.
    Item {
        id: rules
        objectName: "setting_luatchoi"
        anchors.fill: parent
        property var viewer: panel.element ? panel.element.setting_luatchoi : null
        visible: viewer ? viewer.active : false

        MouseArea {
            anchors.fill: parent
        }
        Rectangle {
            anchors.fill: parent
            color: Theme.scrim
        }
        ReadingCard {
            anchors.fill: parent
            anchors.margins: Theme.margin
            title: "LUẬT CHƠI"
            body: rules.viewer ? (rules.viewer.txtCoTuong.active ? rules.viewer.txtCoTuong.text
                                                                 : rules.viewer.txtCoUp.text) : ""

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: Theme.gap
                Tab {
                    element: rules.viewer ? rules.viewer.btnCoTuong : null
                    marker: rules.viewer ? rules.viewer.segmentCoTuong : null
                    label: "CỜ TƯỚNG"
                }
                Tab {
                    element: rules.viewer ? rules.viewer.btnCoUp : null
                    marker: rules.viewer ? rules.viewer.segmentCoUp : null
                    label: "CỜ ÚP"
                }
            }
            footer: ElementButton {
                width: 420
                element: rules.viewer ? rules.viewer.btnClose : null
                label: "ĐÓNG"
                fillColor: Theme.buttonPrimary
            }
        }
    }

    // The terms.
    Item {
        id: terms
        objectName: "chinhsach"
        anchors.fill: parent
        visible: panel.element ? panel.element.chinhsach.active : false

        MouseArea {
            anchors.fill: parent
        }
        Rectangle {
            anchors.fill: parent
            color: Theme.scrim
        }
        ReadingCard {
            anchors.fill: parent
            anchors.margins: Theme.margin
            title: "ĐIỀU KHOẢN"
            body: panel.element ? panel.element.txtChinhSach.text : ""
            footer: ElementButton {
                width: 420
                element: panel.element ? panel.element.btnCloseTerm : null
                label: "ĐÓNG"
                fillColor: Theme.buttonPrimary
            }
        }
    }

    // The account link popup.
    Item {
        objectName: "linkAccountPopup"
        anchors.fill: parent
        visible: panel.element ? panel.element.linkAccountPopup.active : false

        MouseArea {
            anchors.fill: parent
        }
        Rectangle {
            anchors.fill: parent
            color: Theme.scrim
        }
        AccountCard {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 200
            title: "LIÊN KẾT TÀI KHOẢN"

            ElementInput {
                width: parent.width
                element: panel.element ? panel.element.username : null
            }
            ElementInput {
                width: parent.width
                element: panel.element ? panel.element.password : null
            }
            ElementButton {
                width: parent.width
                element: panel.element ? panel.element.btnLinkConfirm : null
                label: "LIÊN KẾT"
                fillColor: Theme.buttonPrimary
            }
            ElementButton {
                width: parent.width
                element: panel.element ? panel.element.btnLinkClose : null
                label: "ĐÓNG"
                fillColor: Theme.buttonQuiet
            }
        }
    }

    component Tab: ElementButton {
        property var marker: null
        width: 400
        fillColor: marker && marker.active ? Theme.red : Theme.buttonQuiet
        labelColor: marker && marker.active ? Theme.gold : Theme.buttonText
    }
}
