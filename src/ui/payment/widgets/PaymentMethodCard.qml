import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelbo

// One payment method to tap: its icon in a tinted rounded square, its name and a forward arrow.
// Every card listed can be tapped (the method's `enabled` is not consulted).
AbstractButton {
    id: card

    // {id, type, enabled} from the payment watcher.
    required property var method
    readonly property bool isPix: method.type === "pix"
    readonly property color accent: isPix ? NamedColors.pix : AppTheme.colorScheme.primary
    readonly property string name: isPix ? "PIX"
                                         : method.type === "credit_card" ? qsTrId("creditCardLabel")
                                                                         : qsTrId("debitCardLabel")

    objectName: "paymentMethod_" + method.id
    text: name
    padding: 32 * ScreenScale.w
    topInset: 0
    bottomInset: 0
    Accessible.role: Accessible.Button
    Accessible.name: name

    background: Rectangle {
        radius: AppTheme.card.radius * 2 * ScreenScale.r
        color: card.down ? Qt.darker(AppTheme.colorScheme.surface, 1.06) : AppTheme.colorScheme.surface
        border.width: Math.max(1, 2 * ScreenScale.r)
        border.color: AppTheme.colorScheme.outlineVariant
    }

    contentItem: RowLayout {
        spacing: 32 * ScreenScale.w

        Rectangle {
            Layout.preferredWidth: 112 * ScreenScale.r
            Layout.preferredHeight: 112 * ScreenScale.r
            radius: 24 * ScreenScale.r
            color: Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.12)

            Icon {
                anchors.centerIn: parent
                glyph: card.isPix ? Icons.qrCode : Icons.creditCard
                size: 64 * ScreenScale.sp
                color: card.accent
            }
        }
        Label {
            Layout.fillWidth: true
            text: card.name
            font.pixelSize: 36 * ScreenScale.sp
            font.weight: Font.DemiBold
            color: AppTheme.colorScheme.onSurface
            elide: Text.ElideRight
            Accessible.ignored: true
        }
        Icon {
            glyph: Icons.arrowForwardIos
            size: 40 * ScreenScale.sp
            color: AppTheme.colorScheme.onSurfaceVariant
        }
    }

    FocusFrame {
        cornerRadius: AppTheme.card.radius * 2 * ScreenScale.r
    }
}
