import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zelbo

// "Test Print" on the printer card, with the outcome of the last test print under it.
ColumnLayout {
    id: tester
    // The status page's StatusWatcher.
    required property StatusWatcher watcher

    spacing: 8 * ScreenScale.h

    Button {
        id: button
        objectName: "testPrintButton"
        Layout.alignment: Qt.AlignRight
        enabled: !tester.watcher.isPrinting
        highlighted: true
        Material.accent: AppTheme.colorScheme.primary
        text: "Test Print"
        font.pixelSize: 26 * ScreenScale.sp
        Accessible.name: text
        contentItem: RowLayout {
            spacing: 12 * ScreenScale.w
            BusyIndicator {
                visible: tester.watcher.isPrinting
                running: visible
                Layout.preferredWidth: 40 * ScreenScale.w
                Layout.preferredHeight: 40 * ScreenScale.w
                Accessible.ignored: true
            }
            Icon {
                visible: !tester.watcher.isPrinting
                glyph: Icons.print
                color: AppTheme.colorScheme.onPrimary
                size: 36 * ScreenScale.sp
            }
            Label {
                text: button.text
                font: button.font
                color: button.enabled ? AppTheme.colorScheme.onPrimary : NamedColors.grey600
                Accessible.ignored: true
            }
        }
        onClicked: tester.watcher.testPrinter()
    }
    Label {
        objectName: "printerTestResult"
        Layout.alignment: Qt.AlignRight
        Layout.maximumWidth: 360 * ScreenScale.w
        visible: tester.watcher.printerTestResult.length > 0 && !tester.watcher.isPrinting
        text: tester.watcher.printerTestResult
        color: tester.watcher.printerTestFailed ? NamedColors.red700 : NamedColors.green700
        font.pixelSize: 22 * ScreenScale.sp
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.Wrap
    }
}
