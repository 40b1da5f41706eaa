import QtQuick
import Pavonex

// The full-screen effects: a banner per trigger, shown while its effect element is active. The
// motion is cosmetic (Qt Quick animations); when an effect shows and hides is the logic's.
Item {
    id: effectLayer

    property var element: null
    // Window pixels per design unit (the screen gives its own): a banner is decoded at the size
    // it is drawn once it has popped in.
    property real windowScale: 1
    objectName: element ? element.objectName : ""

    Repeater {
        model: ["batdau", "chieutuong", "anquan", "hoa", "thang", "thua", "sansang"]
        delegate: Item {
            id: effect
            required property string modelData
            readonly property var animation: effectLayer.element ? effectLayer.element.effectObject(modelData) : null
            readonly property bool shown: animation ? animation.active : false
            // Whether it has ever shown: a banner is made, and its picture decoded, on its first
            // show only; most matches show few of them.
            property bool used: false
            objectName: modelData
            anchors.fill: parent
            visible: shown
            onShownChanged: if (shown) { used = true; if (banner.item) banner.item.pop() }

            Loader {
                id: banner
                anchors.fill: parent
                active: effect.used
                // Made while showing, so it pops in as it comes.
                onLoaded: item.pop()
                sourceComponent: Item {
                    function pop() { popIn.restart() }

                    Rectangle {
                        id: band
                        anchors.fill: parent
                        color: "#70000000"
                    }
                    Image {
                        id: word
                        anchors.centerIn: parent
                        width: Math.min(parent.width * 0.9, 1000)
                        height: width / 3
                        // From the run's rasterised art: every match opens with the start banner,
                        // drawn once at a window size rather than once per match.
                        source: effectLayer.windowScale > 0 ? "image://art/effects/" + effect.modelData + ".svg" : ""
                        sourceSize: Qt.size(Math.ceil(width * effectLayer.windowScale), Math.ceil(height * effectLayer.windowScale))
                    }
                    ParallelAnimation {
                        id: popIn
                        NumberAnimation { target: word; property: "scale"; from: 0.4; to: 1; duration: Theme.slow; easing.type: Easing.OutBack }
                        NumberAnimation { target: band; property: "opacity"; from: 0; to: 1; duration: Theme.normal }
                    }
                }
            }
        }
    }
}
