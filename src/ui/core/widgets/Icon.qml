import QtQuick
import Zelbo

// One glyph of the built-in icon font. Decoration only: the control that carries it is the one
// with a name.
Text {
    id: icon

    property string glyph
    property real size: 24 * ScreenScale.sp
    // The glyph's outline only (the font has filled glyphs alone): drawn in `tint`, hollow inside.
    property bool outlined: false
    property color tint: "black"

    text: glyph
    font.family: Icons.family
    font.pixelSize: size
    color: outlined ? "transparent" : tint
    style: outlined ? Text.Outline : Text.Normal
    styleColor: tint
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
