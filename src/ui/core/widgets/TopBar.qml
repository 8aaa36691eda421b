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
    // The design's height, or the title's with a margin where larger text needs more.
    implicitHeight: Math.max(56, 140 * ScreenScale.h, titleLabel.implicitHeight + 8 * ScreenScale.h)

    RowLayout {
        id: ends
        anchors.fill: parent
        anchors.leftMargin: 16 * ScreenScale.w
        anchors.rightMargin: 16 * ScreenScale.w
        spacing: 16 * ScreenScale.w

        IconButton {
            id: backButton
            objectName: "topBarBack"
            glyph: Icons.arrowBack
            name: bar.backName
            enabled: bar.backEnabled
            onClicked: Navigator.back()
        }
        Item {
            Layout.fillWidth: true
        }
        Row {
            id: actionRow
            spacing: 8 * ScreenScale.w
        }
    }

    // The title (with its icon) centred on the bar, as the theme's top bars have it; it never runs
    // under the back arrow or the actions.
    Row {
        id: titleRow
        readonly property real side: Math.max(backButton.width, actionRow.width) + 2 * ends.spacing + ends.anchors.leftMargin
        readonly property real iconRoom: titleIconItem.visible ? titleIconItem.width + spacing : 0
        anchors.centerIn: parent
        width: Math.max(0, Math.min(iconRoom + titleLabel.implicitWidth, bar.width - 2 * side))
        spacing: 16 * ScreenScale.w

        Icon {
            id: titleIconItem
            visible: bar.titleIcon !== ""
            anchors.verticalCenter: parent.verticalCenter
            glyph: bar.titleIcon
            size: 40 * ScreenScale.sp
            color: AppTheme.appBar.foregroundColor
        }
        Label {
            id: titleLabel
            objectName: "topBarTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: titleRow.width - titleRow.iconRoom
            text: bar.title
            elide: Text.ElideRight
            font.pixelSize: AppTheme.textTheme.titleLarge.size * 1.6 * ScreenScale.sp
            font.weight: Font.DemiBold
            color: AppTheme.appBar.foregroundColor
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
