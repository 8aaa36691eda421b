import QtQuick
import Zelbo

// Waiting for a card payment: the customer follows the card reader.
PaymentWaitingLayout {
    objectName: "paymentCardView"
    glyph: Icons.creditCard
    iconColor: AppTheme.colorScheme.primary
    title: payment.selectedMethod === "credit_card" ? qsTrId("creditCardLabel") : qsTrId("debitCardLabel")
}
