import QtQuick
import QtQuick.Controls
import Zelbo

// For trying the kiosk without a TEF service (local flag "show-payment-simulation"): ends the
// simulated payment being waited for as approved or refused. Nothing is charged, recorded or printed.
Row {
    id: buttons

    required property PaymentWatcher payment

    objectName: "devSimulationButtons"
    spacing: 24 * ScreenScale.w

    PaymentActionButton {
        objectName: "simulateSuccessButton"
        text: qsTrId("simulateSuccessButton")
        fillColor: NamedColors.green800
        onClicked: buttons.payment.simulateSuccess()
    }
    PaymentActionButton {
        objectName: "simulateErrorButton"
        text: qsTrId("simulateErrorButton")
        fillColor: NamedColors.red800
        onClicked: buttons.payment.simulateError()
    }
}
