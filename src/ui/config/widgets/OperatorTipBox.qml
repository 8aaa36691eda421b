import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelbo

// The light blue box under an operator page that tells how to reach the page from anywhere.
Rectangle {
    id: box
    property alias text: tipText.text

    implicitHeight: tipRow.implicitHeight + 2 * 24 * ScreenScale.h
    color: "#E3F2FD"
    border.color: "#2196F3"
    border.width: Math.max(1, 2 * ScreenScale.r)
    radius: 16 * ScreenScale.r
    Accessible.role: Accessible.StaticText
    Accessible.name: tipText.text

    RowLayout {
        id: tipRow
        anchors.fill: parent
        anchors.leftMargin: 24 * ScreenScale.w
        anchors.rightMargin: 24 * ScreenScale.w
        spacing: 20 * ScreenScale.w

        Icon {
            glyph: "\ue312"  // keyboard
            color: "#1976D2"
            size: 44 * ScreenScale.sp
        }
        Label {
            id: tipText
            objectName: "tipText"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: "#0D47A1"
            font.pixelSize: 26 * ScreenScale.sp
        }
    }
}
