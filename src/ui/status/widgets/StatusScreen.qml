import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zelbo

// The operator's service status page (Ctrl+Alt+M): the kiosk's own controls (out of service, the last
// receipt printed again), one card per outside service, checked once the page is shown and again with
// "Check All", and a test page for the printer. English only.
ZelboPage {
    id: page
    objectName: "statusScreen"
    backName: "Back"
    title: "Service Status"
    Accessible.role: Accessible.Pane
    Accessible.name: title

    StatusWatcher {
        id: statusWatcher
        objectName: "statusModel"
    }

    // The checks start after the first frame.
    Component.onCompleted: Qt.callLater(statusWatcher.checkAll)

    actions: [
        IconButton {
            objectName: "checkAllAction"
            glyph: Icons.refresh
            name: "Check All"
            onClicked: statusWatcher.checkAll()
        }
    ]

    Flickable {
        id: scroller
        // Out of screen readers' way while scrolled out of sight.
        AccessibleViewport {
            view: scroller
        }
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

            InterruptedSalesCard {
                objectName: "interruptedSalesCard"
                Layout.fillWidth: true
                watcher: statusWatcher
            }
            KioskControlsCard {
                objectName: "kioskControlsCard"
                Layout.fillWidth: true
                watcher: statusWatcher
            }
            StatusServiceCard {
                objectName: "printerCard"
                Layout.fillWidth: true
                title: "Printer"
                serviceIcon: Icons.print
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
