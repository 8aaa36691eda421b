import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zelbo

// The operator's controls of the kiosk itself: out of service (the welcome page takes no new order;
// a customer already ordering finishes) and the last order's receipt printed again as a copy.
Frame {
    id: card
    // The status page's StatusWatcher.
    required property StatusWatcher watcher

    padding: 28 * ScreenScale.w
    background: Rectangle {
        color: "white"
        radius: 16 * ScreenScale.r
        border.color: card.watcher.outOfService ? NamedColors.orange800 : NamedColors.grey300
        border.width: Math.max(1, 2 * ScreenScale.r)
    }
    Accessible.role: Accessible.Grouping
    Accessible.name: title.text

    ColumnLayout {
        anchors.fill: parent
        spacing: 16 * ScreenScale.h

        RowLayout {
            spacing: 12 * ScreenScale.w
            Icon {
                glyph: "\ue30a"  // tv: the kiosk's screen
                color: AppTheme.colorScheme.primary
                size: 40 * ScreenScale.sp
            }
            Label {
                id: title
                Layout.fillWidth: true
                text: "Kiosk"
                font.bold: true
                font.pixelSize: 32 * ScreenScale.sp
            }
        }

        RowLayout {
            spacing: 16 * ScreenScale.w
            Label {
                objectName: "outOfServiceExplanation"
                Layout.fillWidth: true
                text: card.watcher.outOfService
                      ? "Out of service: the welcome page takes no new order."
                      : "In service: customers can start orders."
                color: card.watcher.outOfService ? NamedColors.orange800 : NamedColors.grey600
                font.pixelSize: 24 * ScreenScale.sp
                wrapMode: Text.Wrap
            }
            Switch {
                id: outOfServiceSwitch
                objectName: "outOfServiceSwitch"
                text: "Out of service"
                font.pixelSize: 24 * ScreenScale.sp
                checked: card.watcher.outOfService
                Accessible.role: Accessible.CheckBox
                Accessible.name: text
                Accessible.checkable: true
                Accessible.checked: checked
                // The flag decides what the switch shows, whoever changes it (the back office too).
                onToggled: {
                    card.watcher.setOutOfService(checked)
                    checked = Qt.binding(function() { return card.watcher.outOfService })
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: Math.max(1, 2 * ScreenScale.r)
            color: NamedColors.grey200
        }

        RowLayout {
            spacing: 16 * ScreenScale.w
            Label {
                objectName: "reprintResult"
                Layout.fillWidth: true
                visible: card.watcher.reprintResult.length > 0 && !card.watcher.isReprinting
                text: card.watcher.reprintResult
                color: card.watcher.reprintFailed ? NamedColors.red700 : NamedColors.grey700
                font.pixelSize: 22 * ScreenScale.sp
                wrapMode: Text.Wrap
            }
            Item {
                Layout.fillWidth: true
                visible: !(card.watcher.reprintResult.length > 0 && !card.watcher.isReprinting)
            }
            Button {
                id: reprintButton
                objectName: "reprintButton"
                enabled: !card.watcher.isReprinting
                text: "Reprint last receipt"
                font.pixelSize: 24 * ScreenScale.sp
                Accessible.name: text
                contentItem: RowLayout {
                    spacing: 12 * ScreenScale.w
                    BusyIndicator {
                        visible: card.watcher.isReprinting
                        running: visible
                        Layout.preferredWidth: 36 * ScreenScale.w
                        Layout.preferredHeight: 36 * ScreenScale.w
                        Accessible.ignored: true
                    }
                    Icon {
                        visible: !card.watcher.isReprinting
                        glyph: Icons.print
                        color: reprintButton.enabled ? AppTheme.colorScheme.primary : NamedColors.grey600
                        size: 32 * ScreenScale.sp
                    }
                    Label {
                        text: reprintButton.text
                        font: reprintButton.font
                        color: reprintButton.enabled ? AppTheme.colorScheme.primary : NamedColors.grey600
                        Accessible.ignored: true
                    }
                }
                onClicked: card.watcher.reprintLastReceipt()
            }
        }
    }
}
