import QtQuick
import Zelbo

// Waiting for a PIX payment, in PIX's own colour.
PaymentWaitingLayout {
    objectName: "paymentPixView"
    glyph: Icons.qrCode
    iconColor: NamedColors.pix
    title: "PIX"
}
