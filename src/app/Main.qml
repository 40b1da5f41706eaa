import QtQuick
import "../platform/ui"
import "../net/link"
import Pavonex

// The root window, phone-shaped at first and free to take any shape, whose content is the design
// canvas of the scene host (1080 units wide or 1920 high, scaled to fit), showing the active
// screen and, above it, that screen's popups.
Window {
    id: window

    required property var sceneHost
    property var debugConsole: null

    width: 405
    height: 720
    minimumWidth: 360
    minimumHeight: 540
    visible: true
    color: "#2b1a0e"
    title: "Pavonex"

    onWidthChanged: sceneHost.screenSize = Qt.size(width, height)
    onHeightChanged: sceneHost.screenSize = Qt.size(width, height)
    Component.onCompleted: sceneHost.screenSize = Qt.size(width, height)
    // The type scale's floor is in window pixels: it follows the canvas's scale.
    Binding {
        target: Theme
        property: "windowPixelsPerUnit"
        value: window.sceneHost.canvasScale
    }

    Item {
        id: canvas

        objectName: "canvas"
        width: window.sceneHost.canvasSize.width
        height: window.sceneHost.canvasSize.height
        scale: window.sceneHost.canvasScale
        transformOrigin: Item.TopLeft

        // What shows while no screen has a view to show.
        Column {
            anchors.centerIn: parent
            spacing: 24
            visible: !screen.viewShown

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                color: "#f5deb3"
                font.family: "DejaVu Sans"
                font.pixelSize: 88
                font.bold: true
                text: "CỜ TƯỚNG · CỜ ÚP"
            }
        }

        ElementView {
            id: screen
            element: window.sceneHost.activeScene
        }
    }

    // The match screen's view compiled ahead and kept, once the player heads for a match (a game's
    // stakes shown): the first match of the run then makes its screen from types already loaded,
    // as every later one does, and the lobby alone does not carry it.
    property var matchScreenAhead: null
    function prepareMatchScreen() {
        if (!matchScreenAhead)
            matchScreenAhead = Qt.createComponent("qrc:/Pavonex/match/PlayChessScene.qml", Component.Asynchronous)
    }

    // Above everything: the log overlay that the ten-tap gesture opens.
    DebugConsoleOverlay {
        debugConsole: window.debugConsole
    }
}
