import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zelbo

// The cart of the current language: its lines with their quantities, the units and the total,
// the way to payment, and the clear-cart action with its confirmation.
ZelboPage {
    id: page
    objectName: "cartScreen"
    title: qsTrId("cartTitle")
    titleIcon: Icons.shoppingCart

    readonly property bool empty: watcher.isEmpty

    CartWatcher {
        id: watcher
        languageCode: Language.code
    }

    actions: [
        IconButton {
            objectName: "clearCartButton"
            visible: !page.empty
            glyph: Icons.deleteIcon
            name: qsTrId("clearCartTitle")
            onClicked: clearDialog.open()
        }
    ]

    // The empty cart.
    ColumnLayout {
        objectName: "emptyCartView"
        anchors.centerIn: parent
        width: parent.width - 120 * ScreenScale.w
        visible: page.empty
        spacing: 24 * ScreenScale.h

        Icon {
            objectName: "emptyCartIcon"
            Layout.alignment: Qt.AlignHCenter
            glyph: Icons.shoppingCart
            outlined: true
            size: 200 * ScreenScale.sp
            tint: NamedColors.grey400
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTrId("emptyCartTitle")
            font.pixelSize: 48 * ScreenScale.sp
            font.bold: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTrId("emptyCartHint")
            color: AppTheme.extraColors.mutedText
            font.pixelSize: 32 * ScreenScale.sp
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Button {
            id: emptyBack
            objectName: "emptyCartBackButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24 * ScreenScale.h
            text: qsTrId("backButton")
            highlighted: true
            leftPadding: 48 * ScreenScale.w
            rightPadding: 48 * ScreenScale.w
            topPadding: 24 * ScreenScale.h
            bottomPadding: 24 * ScreenScale.h
            font.pixelSize: 32 * ScreenScale.sp
            Accessible.role: Accessible.Button
            Accessible.name: text
            onClicked: Navigator.back()

            contentItem: Row {
                spacing: 16 * ScreenScale.w
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: Icons.arrowBack
                    size: 36 * ScreenScale.sp
                    color: AppTheme.colorScheme.onPrimary
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: emptyBack.text
                    font: emptyBack.font
                    color: AppTheme.colorScheme.onPrimary
                    Accessible.ignored: true
                }
            }
            FocusFrame {}
        }
    }

    // The lines.
    ListView {
        // Out of screen readers' way while scrolled out of sight.
        AccessibleViewport {
            view: lines
        }
        id: lines
        objectName: "cartLines"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: bottomBar.top
        visible: !page.empty
        clip: true
        spacing: 16 * ScreenScale.h
        topMargin: 24 * ScreenScale.h
        bottomMargin: 24 * ScreenScale.h
        model: watcher.lines
        delegate: CartItemCard {
            width: lines.width - 48 * ScreenScale.w
            x: 24 * ScreenScale.w
        }
    }

    // Units, total and the way to payment.
    Pane {
        id: bottomBar
        objectName: "cartBottomBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !page.empty
        height: visible ? implicitHeight : 0
        Material.elevation: 8
        padding: 32 * ScreenScale.w

        ColumnLayout {
            anchors.fill: parent
            spacing: 24 * ScreenScale.h

            // Count at the left, total at the right. Anchored rather than laid out: a row layout
            // kept the total where its still-empty text had put it once the cart arrived.
            Item {
                Layout.fillWidth: true
                implicitHeight: Math.max(itemCount.implicitHeight, total.implicitHeight)

                Label {
                    id: itemCount
                    objectName: "cartItemCount"
                    anchors.left: parent.left
                    anchors.right: total.left
                    anchors.rightMargin: 16 * ScreenScale.w
                    anchors.verticalCenter: parent.verticalCenter
                    text: watcher.itemCountText
                    elide: Text.ElideRight
                    font.pixelSize: 32 * ScreenScale.sp
                    color: AppTheme.extraColors.softText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Label {
                    id: total
                    objectName: "cartTotal"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: watcher.formattedTotalPrice
                    font.pixelSize: 48 * ScreenScale.sp
                    font.bold: true
                    color: AppTheme.colorScheme.primary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Button {
                id: checkout
                objectName: "checkoutButton"
                Layout.fillWidth: true
                text: qsTrId("checkoutButton")
                highlighted: true
                topPadding: 32 * ScreenScale.h
                bottomPadding: 32 * ScreenScale.h
                font.pixelSize: 36 * ScreenScale.sp
                font.bold: true
                Accessible.role: Accessible.Button
                Accessible.name: text
                // The amount is the total at the moment of the press.
                onClicked: Navigator.openPayment(watcher.totalPrice, Language.code)
                FocusFrame {}
            }
        }
    }

    Dialog {
        id: clearDialog
        objectName: "clearCartDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent.width - 80 * ScreenScale.w, 900 * ScreenScale.w)
        modal: true
        title: qsTrId("clearCartTitle")

        Label {
            width: parent.width
            wrapMode: Text.WordWrap
            text: qsTrId("clearCartConfirmation")
            font.pixelSize: 32 * ScreenScale.sp
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        footer: DialogButtonBox {
            Button {
                objectName: "clearCartCancel"
                text: qsTrId("cancelButton")
                flat: true
                font.pixelSize: 30 * ScreenScale.sp
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: clearDialog.close()
                FocusFrame {}
            }
            Button {
                objectName: "clearCartConfirm"
                text: qsTrId("clearCartTitle")
                flat: true
                font.pixelSize: 30 * ScreenScale.sp
                Material.foreground: AppTheme.colorScheme.error
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: {
                    watcher.clearCart();
                    clearDialog.close();
                }
                FocusFrame {}
            }
        }
    }

    // One line: picture, name and observations, quantity control, prices, and the remove button.
    component CartItemCard: Pane {
        id: card

        // The line's roles (id, name, imagePath, observations, quantity, prices).
        required property var model
        required property int index

        objectName: "cartLine_" + index
        padding: 20 * ScreenScale.w
        Material.elevation: 2
        Material.background: "white"

        RowLayout {
            anchors.fill: parent
            spacing: 24 * ScreenScale.w

            MinioImage {
                Layout.preferredWidth: 160 * ScreenScale.r
                Layout.preferredHeight: 160 * ScreenScale.r
                imagePath: card.model.imagePath
                cornerRadius: 12 * ScreenScale.r
                cornerColor: "white"
                fallback: Component {
                    Rectangle {
                        color: NamedColors.grey300
                        radius: 12 * ScreenScale.r
                        Icon {
                            anchors.centerIn: parent
                            glyph: Icons.fastfood
                            size: 64 * ScreenScale.sp
                            color: NamedColors.grey500
                        }
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8 * ScreenScale.h

                Label {
                    Layout.fillWidth: true
                    text: card.model.name
                    font.pixelSize: 34 * ScreenScale.sp
                    font.bold: true
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Label {
                    Layout.fillWidth: true
                    visible: card.model.observations !== ""
                    text: card.model.observations
                    font.pixelSize: 26 * ScreenScale.sp
                    font.italic: true
                    color: AppTheme.extraColors.mutedText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                RowLayout {
                    spacing: 12 * ScreenScale.w

                    IconButton {
                        objectName: "cartLineDecrement_" + card.index
                        glyph: Icons.remove
                        name: qsTrId("decreaseQuantityTooltip")
                        color: AppTheme.colorScheme.primary
                        onClicked: watcher.decrementQuantity(card.model.id)
                    }
                    Label {
                        objectName: "cartLineQuantity_" + card.index
                        text: card.model.quantity
                        font.pixelSize: 34 * ScreenScale.sp
                        font.bold: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    IconButton {
                        objectName: "cartLineIncrement_" + card.index
                        glyph: Icons.add
                        name: qsTrId("increaseQuantityTooltip")
                        color: AppTheme.colorScheme.primary
                        onClicked: watcher.incrementQuantity(card.model.id)
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    ColumnLayout {
                        spacing: 4 * ScreenScale.h
                        Label {
                            Layout.alignment: Qt.AlignRight
                            objectName: "cartLineTotal_" + card.index
                            text: card.model.formattedTotalPrice
                            font.pixelSize: 34 * ScreenScale.sp
                            font.bold: true
                            color: AppTheme.colorScheme.primary
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Label {
                            Layout.alignment: Qt.AlignRight
                            objectName: "cartLineUnitPrice_" + card.index
                            visible: card.model.quantity > 1
                            text: card.model.unitPriceText
                            font.pixelSize: 24 * ScreenScale.sp
                            color: AppTheme.extraColors.mutedText
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
            }

            IconButton {
                Layout.alignment: Qt.AlignTop
                objectName: "cartLineRemove_" + card.index
                glyph: Icons.close
                name: qsTrId("removeItemTooltip")
                color: AppTheme.extraColors.mutedText
                onClicked: watcher.removeItem(card.model.id)
            }
        }
    }
}
