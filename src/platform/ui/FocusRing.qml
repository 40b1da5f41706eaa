import QtQuick
import Pavonex

// The gold ring outside a control that has the keyboard. Fills its parent, grown by the ring's gap.
Rectangle {
    property real cornerRadius: 0

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -(Theme.focusRingGap + Theme.focusRingWidth)
    radius: cornerRadius + Theme.focusRingGap + Theme.focusRingWidth
    color: "transparent"
    border.color: Theme.focusRing
    border.width: Theme.focusRingWidth
}
