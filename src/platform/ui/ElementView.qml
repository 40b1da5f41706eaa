import QtQuick

// Shows one element made from a named resource (a screen, a popup, a toast): loads the QML view
// the element names, hands it the element as its `element` property, places it as the element
// says, and shows the element's own popups above it, in creation order.
//
// Placement, in the parent's units with the element's y upwards: an element that fills its
// parent keeps its four edge offsets inside the parent's edges; any other is centred on the
// parent's centre moved by its anchored position, sized by its size or else by its view.
//
// The view is built the first time its element is shown and kept from then on: a screen's hidden
// popups (the shop, the wheel, the friends) cost no time and no memory until they are opened.
Item {
    id: root

    property var element: null

    // Whether the element's own view is showing.
    readonly property bool viewShown: view.status === Loader.Ready
    readonly property bool fills: element ? element.fillsParent : false
    readonly property size wanted: element ? element.size : Qt.size(0, 0)
    readonly property bool shown: element ? element.active : false
    // The element whose view the loader holds (null: none built yet).
    property var built: null

    anchors.fill: parent

    onElementChanged: load()
    onShownChanged: load()
    Component.onCompleted: load()

    function load() {
        if (element && built === element)
            return
        if (element && shown && element.view.toString() !== "") {
            built = element
            view.setSource(element.view, { "element": element })
        } else if (built !== element) {
            built = null
            view.source = ""
        }
    }

    Item {
        id: frame

        objectName: root.element ? root.element.objectName : ""
        visible: root.element ? root.element.active : false
        scale: root.element ? root.element.scale : 1
        width: root.fills ? root.width - root.element.leftOffset - root.element.rightOffset
                          : (root.wanted.width > 0 ? root.wanted.width : view.implicitWidth)
        height: root.fills ? root.height - root.element.topOffset - root.element.bottomOffset
                           : (root.wanted.height > 0 ? root.wanted.height : view.implicitHeight)
        x: root.fills ? root.element.leftOffset
                      : (root.width - width) / 2 + (root.element ? root.element.anchoredPosition.x : 0)
        y: root.fills ? root.element.topOffset
                      : (root.height - height) / 2 - (root.element ? root.element.anchoredPosition.y : 0)

        Loader {
            id: view
            anchors.fill: parent
        }

        PopupLayer {
            element: root.element
        }
    }
}
