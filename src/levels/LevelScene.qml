import QtQuick
import Pavonex
import "../platform/ui"

// The ladder of the endgame levels: the back button and the heading on top, how far the player
// has come and what a first clear pays, then every level, the next one to play marked.
Item {
    id: scene

    property var element: null
    readonly property bool landscape: width > height
    // The list keeps a readable width on a wide window; two columns where there is room.
    readonly property int columns: landscape && width > 2000 ? 2 : 1
    readonly property real listWidth: Math.min(width - 2 * Theme.margin, columns * 1040 + (columns - 1) * Theme.gap)

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Theme.woodTop }
            GradientStop { position: 0.45; color: Theme.woodMid }
            GradientStop { position: 1.0; color: Theme.woodBottom }
        }
    }

    Item {
        id: topBar
        anchors.top: parent.top
        anchors.topMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        width: scene.listWidth
        height: 110
        ElementButton {
            id: back
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 220
            implicitHeight: 96
            element: scene.element ? scene.element.btnBack : null
            label: "THOÁT"
            labelSize: Theme.fontCaption
            fillColor: Theme.buttonQuiet
        }
        Text {
            anchors.centerIn: parent
            text: "VƯỢT ẢI"
            color: Theme.gold
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontHeading
            font.bold: true
        }
    }

    Column {
        id: summary
        anchors.top: topBar.bottom
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: scene.listWidth
        spacing: 6
        Text {
            objectName: "progressText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: scene.element ? scene.element.progressText.text : ""
            color: Theme.textLight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            font.bold: true
        }
        Text {
            objectName: "rewardText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: scene.element ? scene.element.rewardText.text : ""
            color: Theme.gold
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
        }
    }

    Flickable {
        id: list
        objectName: "levelList"
        anchors.top: summary.bottom
        anchors.topMargin: 24
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        width: scene.listWidth
        contentHeight: rows.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Grid {
            id: rows
            width: list.width
            columns: scene.columns
            rowSpacing: 16
            columnSpacing: Theme.gap
            Repeater {
                model: scene.element ? scene.element.levelList.items : null
                delegate: LevelRow {
                    width: (rows.width - (scene.columns - 1) * Theme.gap) / scene.columns
                }
            }
        }
    }

    LevelSpinner {
        element: scene.element ? scene.element.spinner : null
    }
}
