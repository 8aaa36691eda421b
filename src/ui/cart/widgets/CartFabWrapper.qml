import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zelbo

// Wraps a page's content with the floating cart button: shown at the bottom-right corner while the
// cart of the current language holds at least one line, with the units in a red badge and the
// cart's total as its label; pressing it opens the cart.
Item {
    id: wrapper

    default property alias content: holder.data
    // The height of a bar fixed at the bottom of the wrapped page (the detail's add bar): the button
    // stands above it, never over its controls.
    property real bottomBarHeight: 0
    // What the button takes at the bottom of the page while shown: scrolling content leaves this
    // much room after its end, so that its last items come out from under the button.
    readonly property real clearance: fab.visible ? fab.height + 80 * ScreenScale.h : 0

    CartWatcher {
        id: watcher
        languageCode: Language.code
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    Button {
        id: fab
        objectName: "cartFab"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 40 * ScreenScale.w
        anchors.bottomMargin: wrapper.bottomBarHeight + 40 * ScreenScale.h
        visible: watcher.isNotEmpty
        leftPadding: 36 * ScreenScale.w
        rightPadding: 44 * ScreenScale.w
        topPadding: 24 * ScreenScale.h
        bottomPadding: 24 * ScreenScale.h
        Material.elevation: 6
        Accessible.role: Accessible.Button
        Accessible.name: watcher.summary
        onClicked: Navigator.openCart()

        background: Rectangle {
            implicitWidth: 120
            implicitHeight: 56
            radius: height / 2
            color: fab.down ? Qt.darker(AppTheme.colorScheme.primary, 1.15) : AppTheme.colorScheme.primary
        }
        contentItem: Row {
            spacing: 20 * ScreenScale.w

            Item {
                width: cartIcon.width
                height: cartIcon.height
                anchors.verticalCenter: parent.verticalCenter

                Icon {
                    id: cartIcon
                    glyph: Icons.shoppingCart
                    size: 48 * ScreenScale.sp
                    color: AppTheme.colorScheme.onPrimary
                }
                CountBadge {
                    objectName: "cartFabBadge"
                    anchors.horizontalCenter: parent.right
                    anchors.verticalCenter: parent.top
                    count: watcher.totalItems
                }
            }
            Text {
                objectName: "cartFabTotal"
                anchors.verticalCenter: parent.verticalCenter
                text: watcher.formattedTotalPrice
                color: AppTheme.colorScheme.onPrimary
                font.pixelSize: 36 * ScreenScale.sp
                font.bold: true
                Accessible.ignored: true
            }
        }

        FocusFrame {
            cornerRadius: fab.height / 2
        }
    }
}
