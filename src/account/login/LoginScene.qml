import QtQuick
import QtQuick.Window
import Pavonex
import "../../platform/ui"

// The entry screen: the two game names over a warm board-coloured background, the big play-now
// button with the account and Facebook ways in under it, the account login and registration
// panels, the version label, and the waiting overlay while a login runs.
Item {
    id: scene

    property var element: null
    // Window pixels per canvas unit.
    readonly property real windowScale: width > 0 && Window.width > 0 ? Window.width / width : 1

    // Element positions are offsets from the centre, y upwards.
    function centreY(item, offset) {
        return scene.height / 2 - offset - item.height / 2
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Theme.woodTop }
            GradientStop { position: 0.55; color: Theme.woodMid }
            GradientStop { position: 1.0; color: Theme.woodBottom }
        }
    }

    // A faint board grid behind everything.
    Item {
        anchors.fill: parent
        opacity: 0.08
        Repeater {
            model: 9
            Rectangle {
                x: scene.width / 10 * (index + 1) - 2
                width: 4
                height: scene.height
                color: "#f5deb3"
            }
        }
        Repeater {
            model: 16
            Rectangle {
                y: scene.height / 17 * (index + 1) - 2
                width: scene.width
                height: 4
                color: "#f5deb3"
            }
        }
    }

    Item {
        id: startPanel
        objectName: "startPanel"
        anchors.fill: parent
        visible: scene.element ? scene.element.startPanel.active : false

        GameLogo {
            id: logoCoTuong
            objectName: "logoCoTuong"
            anchors.horizontalCenter: parent.horizontalCenter
            y: scene.centreY(logoCoTuong, scene.element ? scene.element.logoCoTuong.position.y : 560)
            title: "CỜ TƯỚNG"
            piece: "kingRed"
            titleColor: "#f5c542"
        }

        GameLogo {
            id: logoCoUp
            objectName: "logoCoUp"
            anchors.horizontalCenter: parent.horizontalCenter
            y: scene.centreY(logoCoUp, scene.element ? scene.element.logoCoUp.position.y : 300)
            title: "CỜ ÚP"
            piece: "xanh-8"
            titleColor: "#f6e7c8"
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height / 2 + 40
            text: "Cờ tướng trực tuyến · Đấu với người thật"
            color: "#e8cfa0"
            font.family: "DejaVu Sans"
            font.pixelSize: Theme.fontAtLeast(40)
        }

        ElementButton {
            element: scene.element ? scene.element.btnPlaynow : null
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height / 2 + 360
            width: 680
            height: 170
            radius: 85
            label: "CHƠI NGAY"
            labelSize: Theme.fontHeading
            fillColor: Theme.buttonPrimary
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height / 2 + 580
            spacing: Theme.gap + 16

            ElementButton {
                element: scene.element ? scene.element.btnPLXID : null
                width: 420
                label: "TÀI KHOẢN"
                fillColor: Theme.buttonSecondary
            }
            ElementButton {
                element: scene.element ? scene.element.btnFacebook : null
                width: 420
                label: "FACEBOOK"
                fillColor: "#1f4e96"
            }
        }
    }

    // The account login panel.
    Item {
        id: loginView
        objectName: "loginPanel"
        anchors.fill: parent
        visible: scene.element ? scene.element.loginPanel.active : false
        property var panel: scene.element ? scene.element.loginPanel : null

        AccountCard {
            anchors.centerIn: parent
            // Below the centre: toasts show 360 units above it, over the card's title, not its fields.
            anchors.verticalCenterOffset: 200
            title: "ĐĂNG NHẬP"

            ElementInput {
                width: parent.width
                element: loginView.panel ? loginView.panel.username : null
            }
            ElementInput {
                width: parent.width
                element: loginView.panel ? loginView.panel.password : null
            }
            ElementButton {
                width: parent.width
                element: loginView.panel ? loginView.panel.btnLogin : null
                label: "ĐĂNG NHẬP"
                fillColor: Theme.buttonPrimary
            }
            ElementButton {
                width: parent.width
                element: loginView.panel ? loginView.panel.btnRegister : null
                label: "ĐĂNG KÝ TÀI KHOẢN MỚI"
                fillColor: Theme.buttonSecondary
            }
            Row {
                width: parent.width
                spacing: Theme.gap
                ElementButton {
                    width: (parent.width - parent.spacing) / 2
                    element: loginView.panel ? loginView.panel.btnBack : null
                    label: "QUAY LẠI"
                    fillColor: Theme.buttonQuiet
                }
                ElementButton {
                    width: (parent.width - parent.spacing) / 2
                    element: loginView.panel ? loginView.panel.btnForgotPassword : null
                    label: "QUÊN MẬT KHẨU"
                    labelSize: Theme.fontSmall
                    fillColor: Theme.buttonQuiet
                }
            }
        }

        PopupLayer {
            element: parent.panel
        }
    }

    // The registration panel.
    Item {
        id: registerView
        objectName: "registerPanel"
        anchors.fill: parent
        visible: scene.element ? scene.element.registerPanel.active : false
        property var panel: scene.element ? scene.element.registerPanel : null

        AccountCard {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 240
            title: "ĐĂNG KÝ"

            ElementInput {
                width: parent.width
                element: registerView.panel ? registerView.panel.username : null
            }
            ElementInput {
                width: parent.width
                element: registerView.panel ? registerView.panel.password : null
            }
            ElementInput {
                width: parent.width
                element: registerView.panel ? registerView.panel.confirmPassword : null
            }
            ElementButton {
                width: parent.width
                element: registerView.panel ? registerView.panel.btnRegister : null
                label: "ĐĂNG KÝ"
                fillColor: Theme.buttonPrimary
            }
            ElementButton {
                width: parent.width
                element: registerView.panel ? registerView.panel.btnBack : null
                label: "QUAY LẠI"
                fillColor: Theme.buttonQuiet
            }
        }

        PopupLayer {
            element: parent.panel
        }
    }

    Text {
        objectName: "versionText"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 40
        text: scene.element ? scene.element.versionText.text : ""
        color: "#b89a72"
        font.family: "DejaVu Sans"
        font.pixelSize: Theme.fontAtLeast(34)
    }

    // The waiting overlay: covers the start panel and takes its touches while a login runs.
    Item {
        objectName: "loading"
        anchors.fill: parent
        visible: scene.element ? scene.element.loading.active : false

        MouseArea {
            anchors.fill: parent
        }
        Rectangle {
            anchors.fill: parent
            color: "#b0000000"
        }
        Column {
            anchors.centerIn: parent
            spacing: 48

            Rectangle {
                id: ring
                anchors.horizontalCenter: parent.horizontalCenter
                width: 140
                height: 140
                radius: 70
                color: "transparent"
                border.width: 14
                border.color: "#f5c542"
                Rectangle {
                    width: 34
                    height: 34
                    radius: 17
                    color: "#d4462c"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: -10
                }
                // Purely cosmetic motion.
                RotationAnimation on rotation {
                    from: 0
                    to: 360
                    duration: 1200
                    loops: Animation.Infinite
                    running: ring.visible
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Đang kết nối…"
                color: "#f6e7c8"
                font.family: "DejaVu Sans"
                font.pixelSize: 46
            }
        }
    }

    // A game's name beside one of our pieces: the red general for CỜ TƯỚNG, a face-down piece for
    // CỜ ÚP (art, not a word in a disc, so no shape shrinks a word below what reads).
    component GameLogo: Row {
        property string title
        property string piece
        property color titleColor

        spacing: 40

        Image {
            objectName: "logoPiece"
            anchors.verticalCenter: parent.verticalCenter
            width: 170
            height: 170
            source: "qrc:/assets/quanco/" + piece + ".svg"
            // Rasterised at the size it is drawn on the window.
            sourceSize: Qt.size(Math.ceil(width * scene.windowScale), Math.ceil(height * scene.windowScale))
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: title
            color: titleColor
            style: Text.Outline
            styleColor: "#2b1a0e"
            font.family: "DejaVu Sans"
            font.pixelSize: 120
            font.bold: true
        }
    }
}
