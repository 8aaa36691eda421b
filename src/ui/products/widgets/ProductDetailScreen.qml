import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelbo

// One product in full: its picture, description and type, the observations for the kitchen, the
// quantity, and the button that puts it into the cart and closes the page. Portrait or landscape
// by the window's shape (a square window is portrait).
ZelboPage {
    id: page
    objectName: "productDetailScreen"

    // The product the card passed (a ProductValue); the page never reads it again from the database.
    property var product

    readonly property bool landscape: ScreenScale.windowWidth > ScreenScale.windowHeight
    // The picture that moves between the card and this page.
    readonly property string movingPictureTag: detailWatcher.pictureTag

    function movingPicture(tag) {
        if (tag !== detailWatcher.pictureTag || !layoutLoader.item)
            return null;
        return layoutLoader.item.picture;
    }

    title: detailWatcher.name

    ProductDetailWatcher {
        id: detailWatcher
        objectName: "productDetailWatcher"
        product: page.product
        languageCode: Language.code
    }

    actions: [
        IconButton {
            id: cartButton
            objectName: "detailCartButton"
            visible: detailWatcher.cartHasItems
            glyph: Icons.shoppingCart
            name: qsTrId("cartTitle")
            onClicked: Navigator.openCart()

            Rectangle {
                objectName: "detailCartBadge"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.topMargin: parent.height * 0.12
                anchors.rightMargin: parent.width * 0.12
                width: Math.max(height, badgeText.implicitWidth + 10 * ScreenScale.w)
                height: Math.max(16, 32 * ScreenScale.r)
                radius: height / 2
                color: AppTheme.extraColors.badge

                Label {
                    id: badgeText
                    objectName: "detailCartBadgeText"
                    anchors.centerIn: parent
                    text: detailWatcher.cartBadgeText
                    color: AppTheme.extraColors.onBadge
                    // Sized with the badge (a landscape window's font scale would outgrow it).
                    font.pixelSize: Math.max(10, 20 * ScreenScale.r)
                    font.bold: true
                    Accessible.ignored: true
                }
            }
        }
    ]

    // The type badge: nothing for simple products; customisable (secondary colour) or combo
    // (tertiary colour), with a light tint of the colour, a thin border and rounded corners.
    component TypeBadge: Rectangle {
        id: badge
        // Inline components do not see the page's ids: the detail comes in.
        required property ProductDetailWatcher detail
        readonly property color tint: detail.typeBadge === "combo"
            ? (AppTheme.colorScheme.tertiary.valid ? AppTheme.colorScheme.tertiary : AppTheme.colorScheme.secondary)
            : AppTheme.colorScheme.secondary

        objectName: "productTypeBadge"
        visible: detail.typeBadge !== ""
        Layout.alignment: Qt.AlignLeft
        implicitWidth: badgeRow.implicitWidth + 32 * ScreenScale.w
        implicitHeight: badgeRow.implicitHeight + 16 * ScreenScale.h
        radius: 12 * ScreenScale.r
        color: Qt.rgba(tint.r, tint.g, tint.b, 0.10)
        border.width: 1
        border.color: tint

        RowLayout {
            id: badgeRow
            anchors.centerIn: parent
            spacing: 8 * ScreenScale.w

            Icon {
                glyph: detail.typeBadge === "combo" ? Icons.fastfood : Icons.tune
                size: 28 * ScreenScale.sp
                color: badge.tint
            }
            Label {
                objectName: "productTypeBadgeText"
                text: detail.typeBadge === "combo" ? "Combo" : qsTrId("customizableBadge")
                font.pixelSize: 22 * ScreenScale.sp
                font.bold: true
                color: badge.tint
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    // Customisable and combo products: where their options will be chosen one day.
    component OptionsNotice: ColumnLayout {
        // Inline components do not see the page's ids: the detail comes in.
        required property ProductDetailWatcher detail
        objectName: "optionsNotice"
        visible: detail.showsOptionsNotice
        spacing: 12 * ScreenScale.h

        Label {
            // Wraps rather than widening the column (larger text in landscape).
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: qsTrId("customizationOptionsTitle")
            font.pixelSize: 30 * ScreenScale.sp
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: noticeRow.implicitHeight + 2 * noticeRow.anchors.margins
            radius: 12 * ScreenScale.r
            color: NamedColors.grey100

            RowLayout {
                id: noticeRow
                anchors.fill: parent
                anchors.margins: 16 * ScreenScale.w
                spacing: 12 * ScreenScale.w

                Icon {
                    glyph: Icons.info
                    size: 32 * ScreenScale.sp
                    color: NamedColors.grey600
                }
                Label {
                    Layout.fillWidth: true
                    text: "As opções de personalização serão carregadas do banco de dados"
                    wrapMode: Text.Wrap
                    font.pixelSize: 22 * ScreenScale.sp
                    color: AppTheme.extraColors.softText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }

    // The observations for the kitchen: three lines, at most 200 characters, with the counter.
    component ObservationsInput: ColumnLayout {
        // Inline components do not see the page's ids: the detail comes in.
        required property ProductDetailWatcher detail
        spacing: 12 * ScreenScale.h

        Label {
            id: observationsLabel
            text: qsTrId("observationsLabel")
            font.pixelSize: 30 * ScreenScale.sp
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        TextArea {
            id: area
            objectName: "observationsField"
            Layout.fillWidth: true
            Layout.preferredHeight: metrics.lineSpacing * 3 + topPadding + bottomPadding
            // Starts from the detail's text: empty on every opening, kept when the layout changes.
            text: detail.observations
            placeholderText: qsTrId("observationsHint")
            wrapMode: TextArea.Wrap
            // Scaled to the column's width: in landscape the column has three fifths of the window,
            // and the window's font scale would cut the hint.
            font.pixelSize: 24 * Math.min(ScreenScale.sp, ScreenScale.windowWidth * (ScreenScale.windowWidth > ScreenScale.windowHeight ? 0.6 : 1) / 1080)
            inputMethodHints: Qt.ImhMultiLine
            selectByMouse: true
            // The theme's text-field style, its inner spacing included.
            padding: AppTheme.input.padding
            Accessible.role: Accessible.EditableText
            Accessible.name: observationsLabel.text
            Accessible.description: placeholderText
            // A change past the limit keeps what fits of it (a paste is cut, one more key refused).
            onTextChanged: {
                if (text === detail.observations)
                    return;
                if (!detail.updateObservations(text)) {
                    const fitted = detail.fitObservations(detail.observations, text);
                    const cursor = cursorPosition - (length - fitted.length);
                    detail.updateObservations(fitted);
                    text = fitted;
                    cursorPosition = Math.max(0, Math.min(cursor, length));
                }
            }

            FontMetrics {
                id: metrics
                font: area.font
            }
            background: Rectangle {
                radius: AppTheme.input.radius
                color: AppTheme.input.fillColor
                border.width: area.activeFocus ? AppTheme.input.focusedBorderWidth : AppTheme.input.borderWidth
                border.color: area.activeFocus ? AppTheme.input.focusedBorderColor : AppTheme.input.borderColor
            }
        }
        Label {
            objectName: "observationsCounter"
            Layout.alignment: Qt.AlignRight
            text: detail.observationsCounter
            font.pixelSize: 20 * ScreenScale.sp
            color: AppTheme.colorScheme.onSurfaceVariant
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    // The quantity stepper and the add button, fixed at the bottom.
    component BottomBar: Rectangle {
        // Inline components do not see the page's ids: the detail comes in.
        id: bar
        required property ProductDetailWatcher detail
        objectName: "detailBottomBar"
        // The bar's texts scale with the bar's own width: in landscape it has three fifths of the
        // window, and the window's font scale would not leave room for the add button's label.
        // Larger text grows them by the same factor.
        readonly property real textScale: Math.min(ScreenScale.sp, width / 1080 * ScreenScale.textScale)
        implicitHeight: barRow.implicitHeight + 40 * ScreenScale.h
        color: AppTheme.colorScheme.surface

        Rectangle {
            width: parent.width
            height: 1
            color: AppTheme.colorScheme.outlineVariant
        }

        RowLayout {
            id: barRow
            anchors.fill: parent
            anchors.leftMargin: 32 * ScreenScale.w
            anchors.rightMargin: 32 * ScreenScale.w
            anchors.topMargin: 20 * ScreenScale.h
            anchors.bottomMargin: 20 * ScreenScale.h
            spacing: 24 * ScreenScale.w

            Rectangle {
                objectName: "quantityStepper"
                implicitWidth: stepperRow.implicitWidth + 8 * ScreenScale.w
                implicitHeight: stepperRow.implicitHeight
                radius: 16 * ScreenScale.r
                color: "transparent"
                border.width: 1
                border.color: AppTheme.colorScheme.outline

                RowLayout {
                    id: stepperRow
                    anchors.centerIn: parent
                    spacing: 4 * ScreenScale.w

                    IconButton {
                        objectName: "decreaseQuantityButton"
                        glyph: Icons.remove
                        name: qsTrId("decreaseQuantityTooltip")
                        color: AppTheme.colorScheme.primary
                        enabled: detail.canDecrement
                        onClicked: detail.decrementQuantity()
                    }
                    Label {
                        objectName: "quantityLabel"
                        Layout.minimumWidth: 56 * ScreenScale.w
                        horizontalAlignment: Text.AlignHCenter
                        text: detail.quantityText
                        font.pixelSize: 32 * bar.textScale
                        font.bold: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    IconButton {
                        objectName: "increaseQuantityButton"
                        glyph: Icons.add
                        name: qsTrId("increaseQuantityTooltip")
                        color: AppTheme.colorScheme.primary
                        onClicked: detail.incrementQuantity()
                    }
                }
            }

            Button {
                id: addButton
                objectName: "addToCartButton"
                Layout.fillWidth: true
                // Tall enough for its label at every window shape.
                Layout.preferredHeight: Math.max(48, 110 * ScreenScale.h, implicitContentHeight + topPadding + bottomPadding)
                enabled: detail.canAddToCart
                text: qsTrId("addToCartButton")
                topInset: 0
                bottomInset: 0
                Accessible.role: Accessible.Button
                Accessible.name: text + " " + detail.formattedTotal
                onClicked: {
                    detail.addToCart();
                    Navigator.back();
                }

                contentItem: RowLayout {
                    spacing: 16 * ScreenScale.w
                    Item {
                        Layout.fillWidth: true
                    }
                    Label {
                        text: addButton.text
                        font.pixelSize: 28 * bar.textScale
                        font.bold: true
                        color: AppTheme.colorScheme.onPrimary
                        // Two lines where larger text leaves no room for one.
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignHCenter
                        // What the price and the row's three gaps leave.
                        Layout.maximumWidth: addButton.availableWidth - addPrice.implicitWidth - 3 * 16 * ScreenScale.w
                        Accessible.ignored: true
                    }
                    Label {
                        id: addPrice
                        objectName: "addToCartPrice"
                        text: detail.formattedTotal
                        font.pixelSize: 28 * bar.textScale
                        font.bold: true
                        color: AppTheme.colorScheme.onPrimary
                        Accessible.ignored: true
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                }
                background: Rectangle {
                    radius: AppTheme.elevatedButton.radius * ScreenScale.r
                    color: addButton.enabled ? (addButton.down ? Qt.darker(AppTheme.colorScheme.primary, 1.15)
                                                                 : AppTheme.colorScheme.primary)
                                             : AppTheme.colorScheme.outlineVariant
                }

                FocusFrame {
                    cornerRadius: AppTheme.elevatedButton.radius * ScreenScale.r
                }
            }
        }
    }

    // The product picture with its fallback; the card's picture moves into it.
    component Picture: Item {
        // Inline components do not see the page's ids: the detail comes in.
        required property ProductDetailWatcher detail
        // Set while the moving stand-in takes this picture's place.
        property bool hiddenByMove: false
        readonly property string pictureTag: detail.pictureTag

        objectName: "productDetailPicture"
        opacity: hiddenByMove ? 0 : 1
        clip: true

        MinioImage {
            anchors.fill: parent
            imagePath: detail.imagePath
            cornerRadius: 16 * ScreenScale.r
            fallback: Component {
                Item {
                    Icon {
                        anchors.centerIn: parent
                        glyph: Icons.fastfood
                        size: Math.min(parent.width, parent.height) * 0.5
                        color: NamedColors.grey400
                    }
                }
            }
        }
    }

    component NameLabel: Label {
        // Inline components do not see the page's ids: the detail comes in.
        required property ProductDetailWatcher detail
        objectName: "productDetailName"
        text: detail.name
        wrapMode: Text.Wrap
        font.pixelSize: 44 * ScreenScale.sp
        font.bold: true
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    component DescriptionLabel: Label {
        // Inline components do not see the page's ids: the detail comes in.
        required property ProductDetailWatcher detail
        objectName: "productDetailDescription"
        text: detail.description
        wrapMode: Text.Wrap
        font.pixelSize: 24 * ScreenScale.sp
        color: AppTheme.colorScheme.onSurfaceVariant
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Component {
        id: portraitLayout

        ColumnLayout {
            readonly property Item picture: portraitPicture
            readonly property real bottomBarHeight: portraitBar.height
            objectName: "productDetailPortrait"
            spacing: 0

            Flickable {
                id: portraitScroller
                // Out of screen readers' way while scrolled out of sight.
                AccessibleViewport {
                    view: portraitScroller
                }
                Layout.fillWidth: true
                Layout.fillHeight: true
                // Room after the observations for the floating cart button.
                contentHeight: portraitColumn.implicitHeight + 64 * ScreenScale.h + content.clearance
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: portraitColumn
                    x: 40 * ScreenScale.w
                    y: 32 * ScreenScale.h
                    width: parent.width - 80 * ScreenScale.w
                    spacing: 28 * ScreenScale.h

                    NameLabel {
                        detail: detailWatcher
                        Layout.fillWidth: true
                    }
                    TypeBadge {
                        detail: detailWatcher
                    }
                    Rectangle {
                        objectName: "pictureAndDescription"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 420 * ScreenScale.h
                        radius: 16 * ScreenScale.r
                        color: "transparent"
                        border.width: 1
                        border.color: AppTheme.colorScheme.outlineVariant

                        RowLayout {
                            anchors.fill: parent
                            anchors.margins: 1
                            spacing: 0

                            Picture {
                                id: portraitPicture
                                detail: detailWatcher
                                Layout.preferredWidth: parent.width / 2
                                Layout.fillHeight: true
                            }
                            DescriptionLabel {
                                detail: detailWatcher
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                Layout.margins: 24 * ScreenScale.w
                                verticalAlignment: Text.AlignTop
                                elide: Text.ElideRight
                            }
                        }
                    }
                    OptionsNotice {
                        detail: detailWatcher
                        Layout.fillWidth: true
                    }
                    ObservationsInput {
                        detail: detailWatcher
                        Layout.fillWidth: true
                    }
                }
            }
            BottomBar {
                id: portraitBar
                detail: detailWatcher
                Layout.fillWidth: true
            }
        }
    }

    Component {
        id: landscapeLayout

        RowLayout {
            readonly property Item picture: landscapePicture
            readonly property real bottomBarHeight: landscapeBar.height
            objectName: "productDetailLandscape"
            spacing: 0

            // Left, two fifths: the square picture and the description.
            Flickable {
                id: leftScroller
                // Out of screen readers' way while scrolled out of sight.
                AccessibleViewport {
                    view: leftScroller
                }
                Layout.preferredWidth: parent.width * 2 / 5
                Layout.fillHeight: true
                contentHeight: leftColumn.implicitHeight + 64 * ScreenScale.h
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                ColumnLayout {
                    id: leftColumn
                    x: 32 * ScreenScale.w
                    y: 32 * ScreenScale.h
                    width: parent.width - 64 * ScreenScale.w
                    spacing: 24 * ScreenScale.h

                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: width
                        radius: 16 * ScreenScale.r
                        color: "transparent"
                        border.width: 1
                        border.color: AppTheme.colorScheme.outlineVariant

                        Picture {
                            id: landscapePicture
                            detail: detailWatcher
                            anchors.fill: parent
                            anchors.margins: 1
                        }
                    }
                    DescriptionLabel {
                        detail: detailWatcher
                        Layout.fillWidth: true
                    }
                }
            }

            // Right, three fifths: name, badge, notice and observations over the fixed bottom bar.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                Flickable {
                    id: rightScroller
                    // Out of screen readers' way while scrolled out of sight.
                    AccessibleViewport {
                        view: rightScroller
                    }
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    // Room after the observations for the floating cart button.
                    contentHeight: rightColumn.implicitHeight + 64 * ScreenScale.h + content.clearance
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}

                    ColumnLayout {
                        id: rightColumn
                        x: 32 * ScreenScale.w
                        y: 32 * ScreenScale.h
                        width: parent.width - 64 * ScreenScale.w
                        spacing: 28 * ScreenScale.h

                        NameLabel {
                            detail: detailWatcher
                            Layout.fillWidth: true
                        }
                        TypeBadge {
                            detail: detailWatcher
                        }
                        OptionsNotice {
                            detail: detailWatcher
                            Layout.fillWidth: true
                        }
                        ObservationsInput {
                            detail: detailWatcher
                            Layout.fillWidth: true
                        }
                    }
                }
                BottomBar {
                    id: landscapeBar
                    detail: detailWatcher
                    Layout.fillWidth: true
                }
            }
        }
    }

    // The page's content under the floating cart button.
    CartFabWrapper {
        id: content
        objectName: "productDetailContent"
        anchors.fill: parent
        // The floating cart button stands above the add bar.
        bottomBarHeight: layoutLoader.item ? layoutLoader.item.bottomBarHeight : 0

        Loader {
            id: layoutLoader
            anchors.fill: parent
            sourceComponent: page.landscape ? landscapeLayout : portraitLayout
        }
    }
}
