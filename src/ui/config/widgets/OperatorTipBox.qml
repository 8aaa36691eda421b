import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelbo

// The light blue box under an operator page that tells how to reach the page from anywhere.
Rectangle {
    id: box
    property alias text: tipText.text

    implicitHeight: tipRow.implicitHeight + 2 * 24 * ScreenScale.h
    color: NamedColors.blue50
    border.color: NamedColors.blue500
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
            color: NamedColors.blue700
            size: 44 * ScreenScale.sp
        }
        Label {
            id: tipText
            objectName: "tipText"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: NamedColors.blue900
            font.pixelSize: 26 * ScreenScale.sp
        }
    }
}
