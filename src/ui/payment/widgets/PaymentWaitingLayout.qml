import QtQuick
import QtQuick.Controls
import Zelbo

// What both waiting views show, centred and scrolling when the window is short: the method's large
// icon and name, the card-reader instruction, the flow's status text, the progress indicator, and
// the simulation buttons when the kiosk runs with them.
Flickable {
    // Out of screen readers' way while scrolled out of sight.
    AccessibleViewport {
        view: layout
    }
    id: layout

    required property PaymentWatcher payment
    property string glyph
    property color iconColor
    property string title

    contentWidth: width
    contentHeight: Math.max(height, column.height + 2 * 48 * ScreenScale.h)
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        y: (layout.contentHeight - height) / 2
        width: layout.width - 2 * 64 * ScreenScale.w
        spacing: 32 * ScreenScale.h

        Icon {
            objectName: "paymentWaitingIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            glyph: layout.glyph
            size: 200 * ScreenScale.sp
            color: layout.iconColor
        }
        Label {
            objectName: "paymentWaitingTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: layout.title
            font.pixelSize: 48 * ScreenScale.sp
            font.bold: true
            color: AppTheme.colorScheme.onSurface
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Label {
            objectName: "cardReaderInstruction"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTrId("followCardReaderInstructions")
            font.pixelSize: 32 * ScreenScale.sp
            color: AppTheme.colorScheme.onSurface
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Label {
            objectName: "paymentStatusMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: layout.payment.statusMessage
            font.pixelSize: 28 * ScreenScale.sp
            color: AppTheme.extraColors.mutedText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        BusyIndicator {
            objectName: "paymentProgress"
            anchors.horizontalCenter: parent.horizontalCenter
            implicitWidth: 120 * ScreenScale.r
            implicitHeight: 120 * ScreenScale.r
            running: layout.visible
            Accessible.role: Accessible.Animation
            Accessible.name: layout.payment.statusMessage
        }
        Loader {
            anchors.horizontalCenter: parent.horizontalCenter
            active: layout.payment.simulationEnabled
            visible: active
            sourceComponent: DevSimulationButtons {
                payment: layout.payment
            }
        }
    }
}
