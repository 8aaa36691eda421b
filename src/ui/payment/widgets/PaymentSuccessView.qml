import QtQuick
import QtQuick.Controls
import Zelbo

// The approved payment: the order number when an order was recorded, thanks, and the button that
// ends the visit (back to the welcome page, in Portuguese, for the next customer). No timer.
Flickable {
    // Out of screen readers' way while scrolled out of sight.
    AccessibleViewport {
        view: view
    }
    id: view

    required property PaymentWatcher payment
    readonly property color green: AppTheme.extraColors.success

    objectName: "paymentSuccessView"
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
            glyph: Icons.checkCircle
            size: 200 * ScreenScale.sp
            color: view.green
        }
        Label {
            objectName: "paymentApprovedTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTrId("paymentApprovedTitle")
            font.pixelSize: 52 * ScreenScale.sp
            font.bold: true
            color: view.green
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Label {
            objectName: "orderNumberLabel"
            width: parent.width
            visible: view.payment.hasOrderNumber
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
            text: view.payment.orderNumberText
            font.pixelSize: 96 * ScreenScale.sp
            font.bold: true
            color: AppTheme.colorScheme.onSurface
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Label {
            objectName: "simulatedPaymentNotice"
            width: parent.width
            visible: view.payment.simulated
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTrId("simulatedPaymentNotice")
            font.pixelSize: 28 * ScreenScale.sp
            font.italic: true
            color: AppTheme.extraColors.mutedText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Label {
            objectName: "thankYouMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTrId("thankYouMessage")
            font.pixelSize: 36 * ScreenScale.sp
            color: AppTheme.colorScheme.onSurface
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            width: 1
            height: 16 * ScreenScale.h
        }
        PaymentActionButton {
            objectName: "finishOrderButton"
            width: parent.width
            text: qsTrId("finishOrderButton")
            fillColor: view.green
            onClicked: Navigator.finishOrder()
        }
    }
}
