import QtQuick
import QtQuick.Controls
import Zelbo

// The choice of a payment method: the total in a band at the top, the prompt, and one card per
// offered method, in the flow's order. A tap starts the payment; the page then shows a waiting view.
Item {
    id: view

    required property PaymentWatcher payment

    objectName: "paymentSelectionView"

    Rectangle {
        id: band
        objectName: "paymentTotalBand"
        anchors.left: parent.left
        anchors.right: parent.right
        height: totalColumn.height + 2 * 40 * ScreenScale.h
        color: Qt.rgba(AppTheme.colorScheme.primary.r, AppTheme.colorScheme.primary.g,
                       AppTheme.colorScheme.primary.b, 0.1)

        Column {
            id: totalColumn
            anchors.centerIn: parent
            spacing: 8 * ScreenScale.h

            Label {
                objectName: "paymentTotalLabel"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Total"
                font.pixelSize: 32 * ScreenScale.sp
                color: AppTheme.colorScheme.onSurfaceVariant
                Accessible.ignored: true  // read with the amount
            }
            Label {
                objectName: "paymentTotalAmount"
                anchors.horizontalCenter: parent.horizontalCenter
                text: view.payment.formattedAmount
                font.pixelSize: 80 * ScreenScale.sp
                font.bold: true
                color: AppTheme.colorScheme.primary
                Accessible.role: Accessible.StaticText
                Accessible.name: "Total " + text
            }
        }
    }

    Label {
        id: prompt
        objectName: "selectPaymentMethodPrompt"
        anchors.top: band.bottom
        anchors.topMargin: 48 * ScreenScale.h
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 48 * ScreenScale.w
        anchors.rightMargin: 48 * ScreenScale.w
        text: qsTrId("selectPaymentMethodPrompt")
        font.pixelSize: 36 * ScreenScale.sp
        font.weight: Font.DemiBold
        color: AppTheme.colorScheme.onSurface
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // Three cards: a plain scrolling column, so each card reads as the button it is.
    Flickable {
        id: methodList
        // Out of screen readers' way while scrolled out of sight.
        AccessibleViewport {
            view: methodList
        }
        objectName: "paymentMethodList"
        anchors.top: prompt.bottom
        anchors.topMargin: 32 * ScreenScale.h
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        contentWidth: width
        contentHeight: cards.height + 48 * ScreenScale.h
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: cards
            x: 48 * ScreenScale.w
            width: parent.width - 2 * 48 * ScreenScale.w
            spacing: 24 * ScreenScale.h

            Repeater {
                model: view.payment.methods

                PaymentMethodCard {
                    required property var modelData
                    method: modelData
                    width: cards.width
                    onClicked: view.payment.selectMethod(method.id)
                }
            }
        }
    }
}
