import QtQuick
import QtQuick.Controls
import Zelbo

// The payment of the cart's total, opened by the cart's checkout button with the amount and the
// language code: one view per state of the payment flow. Back navigation is held while a payment
// is being waited for, so a customer cannot walk away from a payment the pinpad is still running.
ZelboPage {
    id: page

    property real amount
    property string languageCode: Language.code
    // A payment is being waited for: the shell's idle reset holds its clock.
    readonly property bool paymentRunning: watcher.isProcessing

    objectName: "paymentScreen"
    title: qsTrId("paymentMethodTitle")
    backEnabled: watcher.backEnabled

    PaymentWatcher {
        id: watcher
        objectName: "paymentWatcher"
        amount: page.amount
        languageCode: page.languageCode
    }

    // Every view is made with the page and shown by state, so a tap or an approval only swaps
    // what is visible: the next frame already shows the new view.
    PaymentSelectionView {
        anchors.fill: parent
        visible: watcher.view === PaymentWatcher.Idle
        payment: watcher
    }
    PaymentCardView {
        anchors.fill: parent
        visible: watcher.view === PaymentWatcher.Processing && watcher.selectedMethod !== "pix"
        payment: watcher
    }
    PaymentPixView {
        anchors.fill: parent
        visible: watcher.view === PaymentWatcher.Processing && watcher.selectedMethod === "pix"
        payment: watcher
    }
    PaymentSuccessView {
        anchors.fill: parent
        visible: watcher.view === PaymentWatcher.Success
        payment: watcher
    }
    PaymentErrorView {
        anchors.fill: parent
        visible: watcher.view === PaymentWatcher.Error
        payment: watcher
    }
}
