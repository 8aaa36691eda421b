import QtQuick
import Zelbo

// A small red circle with a count in white bold figures, at the corner of a cart icon.
Rectangle {
    property int count

    implicitWidth: Math.max(implicitHeight, label.implicitWidth + 14 * ScreenScale.r)
    implicitHeight: Math.max(18, 40 * ScreenScale.r)
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: AppTheme.extraColors.badge
    Accessible.ignored: true

    Text {
        id: label
        anchors.centerIn: parent
        text: parent.count
        color: AppTheme.extraColors.onBadge
        font.bold: true
        font.pixelSize: parent.height * 0.6
        Accessible.ignored: true
    }
}
