import QtQuick
import Zelbo

// One glyph of the built-in icon font. Decoration only: the control that carries it is the one
// with a name.
Text {
    property string glyph
    property real size: 24 * ScreenScale.sp

    text: glyph
    font.family: Icons.family
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
