import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelbo

// The failed payment, whatever the failure: the declined heading, the flow's own (Portuguese)
// reason, Cancel back to the cart (unchanged) and Try Again back to the methods with the same total.
Flickable {
    // Out of screen readers' way while scrolled out of sight.
    AccessibleViewport {
        view: view
    }
    id: view

    required property PaymentWatcher payment
    readonly property color red: AppTheme.extraColors.failure

    objectName: "paymentErrorView"
    contentWidth: width
    contentHeight: Math.max(height, column.height + 2 * 48 * ScreenScale.h)
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        y: (view.contentHeight - height) / 2
        width: view.width - 2 * 64 * ScreenScale.w
        spacing: 32 * ScreenScale.h

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            glyph: Icons.error
            size: 200 * ScreenScale.sp
            color: view.red
        }
        Label {
            objectName: "paymentDeclinedTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTrId("paymentDeclinedTitle")
            font.pixelSize: 52 * ScreenScale.sp
            font.bold: true
            color: view.red
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Label {
            objectName: "paymentErrorMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: view.payment.errorMessage
            font.pixelSize: 32 * ScreenScale.sp
            color: AppTheme.colorScheme.onSurface
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            width: 1
            height: 16 * ScreenScale.h
        }
        RowLayout {
            width: parent.width
            spacing: 24 * ScreenScale.w

            PaymentActionButton {
                objectName: "paymentCancelButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTrId("cancelButton")
                fillColor: AppTheme.colorScheme.onSurfaceVariant
                outlined: true
                onClicked: Navigator.back()
            }
            PaymentActionButton {
                objectName: "tryAgainButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTrId("tryAgainButton")
                fillColor: AppTheme.colorScheme.primary
                onClicked: view.payment.tryAgain()
            }
        }
    }
}
