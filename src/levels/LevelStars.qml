import QtQuick
import Pavonex

// Three stars, the first `stars` of them won.
Row {
    property int stars: 0
    property real size: 56
    spacing: size * 0.12
    Repeater {
        model: 3
        delegate: Image {
            required property int index
            objectName: "star " + (index + 1)
            width: parent.size
            height: parent.size
            sourceSize: Qt.size(width, height)
            source: "qrc:/assets/levels/" + (index < parent.stars ? "star" : "star-empty") + ".svg"
        }
    }
}
