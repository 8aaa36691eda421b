import QtQuick
import Zelbo

// One glyph of the Material Icons font, by code point. Sizes are design units of the caller.
Text {
    id: icon
    // The glyph's name for screen readers (e.g. "Save").
    property string name: ""
    property real size: 48 * ScreenScale.sp

    font.family: "Material Icons"
    font.pixelSize: size
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
    Accessible.role: Accessible.Graphic
    Accessible.name: name
    Accessible.ignored: name.length === 0
}
