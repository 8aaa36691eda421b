import QtQuick
import Zelbo

// The keyboard focus frame of a control: a dark line inside a white one, so it shows on light
// pages and over the welcome picture alike. Place it inside the control. The frame is made only
// while the control shows keyboard focus: a grid of cards that scroll in does not build one per card.
Loader {
    id: frame

    property Item control: parent
    property real cornerRadius: 8 * ScreenScale.r

    anchors.fill: control
    anchors.margins: -Math.max(3, 6 * ScreenScale.r)
    active: control !== null && control.visualFocus
    visible: active
    z: 10
    Accessible.ignored: true

    sourceComponent: Rectangle {
        radius: frame.cornerRadius + Math.max(3, 6 * ScreenScale.r)
        color: "transparent"
        border.width: Math.max(2, 3 * ScreenScale.r)
        border.color: "white"

        Rectangle {
            anchors.fill: parent
            anchors.margins: parent.border.width
            radius: Math.max(0, parent.radius - parent.border.width)
            color: "transparent"
            border.width: parent.border.width
            border.color: NamedColors.focusRing
        }
    }
}
