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

    objectName: "paymentScreen"
    title: qsTrId("paymentMethodTitle")
    backEnabled: watcher.backEnabled

    PaymentWatcher {
        id: watcher
        objectName: "paymentWatcher"
        amount: page.amount
        languageCode: page.languageCode
    }

    Loader {
        objectName: "paymentViewLoader"
        anchors.fill: parent
        sourceComponent: {
            switch (watcher.stateKind) {
            case "processing":
                return watcher.selectedMethod === "pix" ? pixView : cardView;
            case "success":
                return successView;
            case "error":
                return errorView;
            default:
                return selectionView;
            }
        }
    }

    Component {
        id: selectionView
        PaymentSelectionView {
            payment: watcher
        }
    }
    Component {
        id: cardView
        PaymentCardView {
            payment: watcher
        }
    }
    Component {
        id: pixView
        PaymentPixView {
            payment: watcher
        }
    }
    Component {
        id: successView
        PaymentSuccessView {
            payment: watcher
        }
    }
    Component {
        id: errorView
        PaymentErrorView {
            payment: watcher
        }
    }
}
