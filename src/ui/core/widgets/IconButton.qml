import QtQuick
import QtQuick.Controls
import Zelbo

// A button that shows one icon. Its name (the tooltip's text) is what screen readers announce.
ToolButton {
    id: button

    property string glyph
    property string name
    property color color: AppTheme.appBar.foregroundColor
    property real glyphSize: 32 * ScreenScale.sp

    implicitWidth: Math.max(48, 96 * ScreenScale.r)
    implicitHeight: implicitWidth
    contentItem: Icon {
        glyph: button.glyph
        size: button.glyphSize
        color: button.color
        opacity: button.enabled ? 1 : 0.38
    }
    ToolTip.text: name
    ToolTip.visible: hovered && name !== ""
    ToolTip.delay: 600
    Accessible.role: Accessible.Button
    Accessible.name: name

    FocusFrame {
        cornerRadius: button.width / 2
    }
}
