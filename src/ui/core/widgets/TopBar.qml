import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zelbo

// The standard top bar of every pushed page: the back arrow that closes the page, an optional
// icon, the title, and the page's own actions at the end.
ToolBar {
    id: bar

    property string title
    property string titleIcon
    property bool backEnabled: true
    property string backName: qsTrId("backButton")
    property alias actions: actionRow.data

    Material.background: AppTheme.appBar.backgroundColor
    Material.foreground: AppTheme.appBar.foregroundColor
    Material.elevation: AppTheme.appBar.elevation
    implicitHeight: Math.max(56, 140 * ScreenScale.h)

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16 * ScreenScale.w
        anchors.rightMargin: 16 * ScreenScale.w
        spacing: 16 * ScreenScale.w

        IconButton {
            objectName: "topBarBack"
            glyph: Icons.arrowBack
            name: bar.backName
            enabled: bar.backEnabled
            onClicked: Navigator.back()
        }
        Icon {
            visible: bar.titleIcon !== ""
            glyph: bar.titleIcon
            size: 40 * ScreenScale.sp
            color: AppTheme.appBar.foregroundColor
        }
        Label {
            objectName: "topBarTitle"
            Layout.fillWidth: true
            text: bar.title
            elide: Text.ElideRight
            font.pixelSize: AppTheme.textTheme.titleLarge.size * 1.6 * ScreenScale.sp
            font.weight: Font.DemiBold
            color: AppTheme.appBar.foregroundColor
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Row {
            id: actionRow
            spacing: 8 * ScreenScale.w
        }
    }
}
