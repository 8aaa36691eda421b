import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zelbo

// One service on the status page: its status icon, its name and address, the last check's message,
// and (printer only) the test button.
Frame {
    id: card
    property string title: ""
    // Code point of the service's Material icon.
    property string serviceIcon: ""
    // The card's content, owned by the page's StatusWatcher.
    required property StatusCard service
    // The test button, on the printer card only.
    property alias extra: extraSlot.data

    // "notConfigured", "checking", "ok" or "error".
    readonly property string status: service.status

    padding: 28 * ScreenScale.w
    background: Rectangle {
        color: "white"
        radius: 16 * ScreenScale.r
        border.color: NamedColors.grey300
        border.width: Math.max(1, 2 * ScreenScale.r)
    }
    Accessible.role: Accessible.Grouping
    Accessible.name: title

    RowLayout {
        anchors.fill: parent
        spacing: 24 * ScreenScale.w

        // The status icon.
        Item {
            Layout.preferredWidth: 64 * ScreenScale.w
            Layout.preferredHeight: 64 * ScreenScale.w
            Layout.alignment: Qt.AlignVCenter
            objectName: card.objectName + "Status"
            Accessible.role: Accessible.Graphic
            Accessible.name: card.service.statusText

            BusyIndicator {
                anchors.centerIn: parent
                width: 56 * ScreenScale.w
                height: 56 * ScreenScale.w
                visible: card.status === "checking"
                running: visible
                Accessible.ignored: true
            }
            Icon {
                anchors.centerIn: parent
                visible: card.status !== "checking"
                size: 56 * ScreenScale.sp
                glyph: card.status === "ok" ? Icons.checkCircle
                     : card.status === "error" ? Icons.error
                     : "\ue15d"  // remove_circle_outline
                color: card.status === "ok" ? NamedColors.green700 : card.status === "error" ? NamedColors.red700 : NamedColors.grey500
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6 * ScreenScale.h

            RowLayout {
                spacing: 12 * ScreenScale.w
                Icon {
                    glyph: card.serviceIcon
                    color: AppTheme.colorScheme.primary
                    size: 40 * ScreenScale.sp
                }
                Label {
                    text: card.title
                    font.bold: true
                    font.pixelSize: 32 * ScreenScale.sp
                }
            }
            Label {
                objectName: card.objectName + "Details"
                Layout.fillWidth: true
                text: card.service.details
                color: NamedColors.grey600
                font.pixelSize: 24 * ScreenScale.sp
                elide: Text.ElideMiddle
            }
            Label {
                objectName: card.objectName + "Message"
                Layout.fillWidth: true
                visible: card.service.hasMessage
                text: card.service.message
                color: card.status === "ok" ? NamedColors.green700 : card.status === "error" ? NamedColors.red700 : NamedColors.grey600
                font.pixelSize: 24 * ScreenScale.sp
                wrapMode: Text.Wrap
            }
        }

        Item {
            id: extraSlot
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
            visible: children.length > 0
        }
    }
}
