import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zelbo

// A large button of the payment views: filled with `fillColor`, or outlined in it when `outlined`.
Button {
    id: button

    property color fillColor: AppTheme.colorScheme.primary
    property bool outlined: false

    leftPadding: 48 * ScreenScale.w
    rightPadding: 48 * ScreenScale.w
    topPadding: 32 * ScreenScale.h
    bottomPadding: 32 * ScreenScale.h
    topInset: 0
    bottomInset: 0
    font.pixelSize: 32 * ScreenScale.sp
    font.bold: true
    Accessible.role: Accessible.Button
    Accessible.name: text

    contentItem: Text {
        text: button.text
        font: button.font
        color: button.outlined ? button.fillColor : "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        // Two lines where larger text leaves no room for one.
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        Accessible.ignored: true
    }
    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 48
        radius: 16 * ScreenScale.r
        color: button.outlined ? (button.down ? Qt.rgba(0, 0, 0, 0.06) : "transparent")
                               : (button.down ? Qt.darker(button.fillColor, 1.15) : button.fillColor)
        border.width: button.outlined ? Math.max(1, 3 * ScreenScale.r) : 0
        border.color: button.fillColor
    }

    FocusFrame {
        cornerRadius: 16 * ScreenScale.r
    }
}
