import QtQuick
import Pavonex

// The full-screen effects: a banner per trigger, shown while its effect element is active. The
// motion is cosmetic (Qt Quick animations); when an effect shows and hides is the logic's.
Item {
    id: layer

    property var element: null
    objectName: element ? element.objectName : ""

    readonly property var banners: ({
        "batdau": ["BẮT ĐẦU", Theme.gold],
        "chieutuong": ["CHIẾU TƯỚNG!", Theme.cinnabar],
        "anquan": ["ĂN QUÂN", Theme.positive],
        "hoa": ["HÒA", Theme.paper],
        "thang": ["CHIẾN THẮNG", Theme.gold],
        "thua": ["THUA CUỘC", Theme.textMuted],
        "sansang": ["SẴN SÀNG", Theme.paper]
    })

    Repeater {
        model: ["batdau", "chieutuong", "anquan", "hoa", "thang", "thua", "sansang"]
        delegate: Item {
            id: effect
            required property string modelData
            readonly property var animation: layer.element ? layer.element.effect(modelData) : null
            readonly property bool shown: animation ? animation.active : false
            objectName: modelData
            anchors.fill: parent
            visible: shown
            onShownChanged: if (shown) pop.restart()

            Rectangle {
                id: band
                anchors.centerIn: parent
                width: parent.width
                height: 260
                color: "#c0200f08"
                border.color: layer.banners[effect.modelData][1]
                border.width: 6
            }
            Text {
                id: word
                anchors.centerIn: band
                text: layer.banners[effect.modelData][0]
                color: layer.banners[effect.modelData][1]
                style: Text.Outline
                styleColor: "#2b1a0e"
                font.family: Theme.fontFamily
                font.pixelSize: 132
                font.bold: true
            }
            ParallelAnimation {
                id: pop
                NumberAnimation { target: word; property: "scale"; from: 0.4; to: 1; duration: Theme.slow; easing.type: Easing.OutBack }
                NumberAnimation { target: band; property: "opacity"; from: 0; to: 1; duration: Theme.normal }
            }
        }
    }
}
