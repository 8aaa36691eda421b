import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zelbo

// The operator's service status page (Ctrl+Alt+M): one card per outside service, checked once the
// page is shown and again with "Check All", and a test page for the printer. English only.
Page {
    id: page
    objectName: "statusScreen"
    title: "Service Status"
    Accessible.role: Accessible.Pane
    Accessible.name: title

    // Asked of the shell: go back (pop this page).
    signal backRequested()

    StatusWatcher {
        id: statusWatcher
        objectName: "statusModel"
    }

    // The checks start after the first frame.
    Component.onCompleted: Qt.callLater(statusWatcher.checkAll)

    header: ToolBar {
        objectName: "statusTopBar"
        Material.background: AppTheme.colorScheme.primary
        Material.foreground: AppTheme.colorScheme.onPrimary
        height: 112 * ScreenScale.h

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8 * ScreenScale.w
            anchors.rightMargin: 16 * ScreenScale.w
            spacing: 16 * ScreenScale.w

            ToolButton {
                objectName: "backButton"
                Layout.preferredWidth: 96 * ScreenScale.w
                Layout.fillHeight: true
                contentItem: OperatorIcon { text: "\ue5c4"; color: AppTheme.colorScheme.onPrimary }
                Accessible.name: "Back"
                onClicked: page.backRequested()
            }
            Label {
                Layout.fillWidth: true
                text: page.title
                elide: Text.ElideRight
                font.pixelSize: 40 * ScreenScale.sp
                font.weight: Font.Medium
                color: AppTheme.colorScheme.onPrimary
            }
            ToolButton {
                objectName: "checkAllAction"
                Layout.preferredWidth: 96 * ScreenScale.w
                Layout.fillHeight: true
                contentItem: OperatorIcon { text: "\ue5d5"; color: AppTheme.colorScheme.onPrimary }
                Accessible.name: "Check All"
                ToolTip.visible: hovered
                ToolTip.text: "Check All"
                onClicked: statusWatcher.checkAll()
            }
        }
    }

    Flickable {
        id: scroller
        objectName: "statusCards"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + 2 * 32 * ScreenScale.h
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            x: 32 * ScreenScale.w
            y: 32 * ScreenScale.h
            width: scroller.width - 2 * 32 * ScreenScale.w
            spacing: 24 * ScreenScale.h

            StatusServiceCard {
                objectName: "printerCard"
                Layout.fillWidth: true
                title: "Printer"
                serviceIcon: "\ue8ad"  // print
                service: statusWatcher.printer
                extra: PrinterTestButton {
                    visible: statusWatcher.canTestPrinter
                    watcher: statusWatcher
                }
            }
            StatusServiceCard {
                objectName: "tefCard"
                Layout.fillWidth: true
                title: "TEF Service"
                serviceIcon: "\ue8a1"  // payment
                service: statusWatcher.tef
            }
            StatusServiceCard {
                objectName: "natsCard"
                Layout.fillWidth: true
                title: "NATS"
                serviceIcon: "\ue627"  // sync
                service: statusWatcher.nats
            }
            StatusServiceCard {
                objectName: "apiCard"
                Layout.fillWidth: true
                title: "API"
                serviceIcon: "\ue2bd"  // cloud
                service: statusWatcher.api
            }
            StatusServiceCard {
                objectName: "minioCard"
                Layout.fillWidth: true
                title: "MinIO"
                serviceIcon: "\ue1db"  // storage
                service: statusWatcher.minio
            }
            OperatorTipBox {
                objectName: "statusTip"
                Layout.fillWidth: true
                Layout.topMargin: 16 * ScreenScale.h
                text: "Tip: Press Ctrl+Alt+M anywhere in the app to open this status screen."
            }
        }
    }
}
