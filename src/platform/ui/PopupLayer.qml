import QtQuick

// The popups of one element, each shown by an ElementView, later ones on top. A view that puts
// popups under one of its own panels places a PopupLayer over that panel.
Item {
    id: layer

    property var element: null

    anchors.fill: parent

    Repeater {
        model: layer.element ? layer.element.popups : null

        // Loaded by address: an ElementView holds a PopupLayer, which cannot hold one directly.
        delegate: Loader {
            required property var element

            anchors.fill: parent
            source: "ElementView.qml"
            onLoaded: item.element = element
        }
    }
}
