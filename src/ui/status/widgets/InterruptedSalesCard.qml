import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zelbo

// The sales the kiosk stopped in the middle of (a power cut between the card's approval and the
// order): one line each, to be looked up on the TEF terminal, and a button once they are checked.
Frame {
    id: card
    required property StatusWatcher watcher

    visible: watcher.interruptedSales.length > 0
    padding: 28 * ScreenScale.w
    background: Rectangle {
        color: NamedColors.orange50
        radius: 16 * ScreenScale.r
        border.color: NamedColors.orange800
        border.width: Math.max(1, 2 * ScreenScale.r)
    }
    Accessible.role: Accessible.Grouping
    Accessible.name: title.text

    ColumnLayout {
        anchors.fill: parent
        spacing: 12 * ScreenScale.h

        RowLayout {
            spacing: 12 * ScreenScale.w
            Icon {
                glyph: Icons.error
                color: NamedColors.orange800
                size: 40 * ScreenScale.sp
            }
            Label {
                id: title
                objectName: "interruptedSalesTitle"
                Layout.fillWidth: true
                text: "Interrupted sales: check them on the TEF terminal"
                font.bold: true
                font.pixelSize: 32 * ScreenScale.sp
                wrapMode: Text.Wrap
            }
        }
        Repeater {
            model: card.watcher.interruptedSales
            Label {
                required property string modelData
                required property int index
                objectName: "interruptedSale" + index
                Layout.fillWidth: true
                text: modelData
                color: NamedColors.brown700
                font.pixelSize: 24 * ScreenScale.sp
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Button {
            objectName: "interruptedSalesChecked"
            Layout.alignment: Qt.AlignRight
            text: "Checked on the terminal"
            font.pixelSize: 24 * ScreenScale.sp
            Accessible.name: text
            onClicked: card.watcher.clearInterruptedSales()
        }
    }
}
