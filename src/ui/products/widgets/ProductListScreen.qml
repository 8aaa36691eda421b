import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelbo

// The menu: the category panel beside the grid of products, for the current language.
ZelboPage {
    id: page
    objectName: "productListScreen"
    title: qsTrId("categoriesTitle")
    titleIcon: Icons.restaurant

    // The card picture with this tag ("product-image-" + id), for the picture that moves between
    // this page and the detail; null when that card is not built.
    function movingPicture(tag) {
        const cards = grid.contentItem.children;
        for (let i = 0; i < cards.length; ++i) {
            const picture = cards[i].picture;
            if (picture && picture.pictureTag === tag)
                return picture;
        }
        return null;
    }

    ProductListWatcher {
        id: list
        objectName: "productListWatcher"
        languageCode: Language.code
    }

    // The page's content under the floating cart button.
    CartFabWrapper {
        id: content
        objectName: "productListContent"
        anchors.fill: parent

        BusyIndicator {
            objectName: "productListLoading"
            anchors.centerIn: parent
            visible: list.view === ProductListWatcher.Loading
            running: visible
        }

        ColumnLayout {
            objectName: "productListError"
            anchors.centerIn: parent
            width: parent.width * 0.8
            visible: list.view === ProductListWatcher.Error
            spacing: 16 * ScreenScale.h

            Icon {
                Layout.alignment: Qt.AlignHCenter
                glyph: Icons.errorOutline
                size: 96 * ScreenScale.sp
                color: AppTheme.colorScheme.error
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Erro ao carregar produtos"
                font.pixelSize: 32 * ScreenScale.sp
                font.bold: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Label {
                objectName: "productListFailure"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: list.failure
                wrapMode: Text.Wrap
                font.pixelSize: 22 * ScreenScale.sp
                color: AppTheme.colorScheme.onSurfaceVariant
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Button {
                objectName: "retryButton"
                Layout.alignment: Qt.AlignHCenter
                text: qsTrId("retryButton")
                icon.source: ""
                font.pixelSize: 24 * ScreenScale.sp
                leftPadding: 32 * ScreenScale.w
                rightPadding: 32 * ScreenScale.w
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: list.refresh()

                contentItem: RowLayout {
                    spacing: 12 * ScreenScale.w
                    Icon {
                        glyph: Icons.refresh
                        size: 30 * ScreenScale.sp
                        color: AppTheme.colorScheme.primary
                    }
                    Label {
                        text: qsTrId("retryButton")
                        font.pixelSize: 24 * ScreenScale.sp
                        color: AppTheme.colorScheme.primary
                        Accessible.ignored: true
                    }
                }
            }
        }

        RowLayout {
            objectName: "productListData"
            anchors.fill: parent
            visible: list.view === ProductListWatcher.Data
            spacing: 0

            CategoryPanel {
                id: panel
                objectName: "categoryPanel"
                // Wider with larger text, so that a category's words stay whole on its two lines.
                Layout.preferredWidth: 350 * ScreenScale.w * Math.min(ScreenScale.textScale, 1.3)
                Layout.fillHeight: true
                categories: list.categories
                allSelected: list.allSelected
                onCategorySelected: (categoryId, all) => all ? list.selectAll() : list.selectCategory(categoryId)
                onSearchChanged: text => list.searchProducts(text)
                onSearchCleared: list.clearSearch()
            }

            Item {
                id: productArea
                objectName: "productArea"
                Layout.fillWidth: true
                Layout.fillHeight: true

                ColumnLayout {
                    objectName: "emptyProducts"
                    anchors.centerIn: parent
                    visible: list.products.count === 0
                    spacing: 16 * ScreenScale.h

                    Icon {
                        Layout.alignment: Qt.AlignHCenter
                        glyph: Icons.searchOff
                        size: 96 * ScreenScale.sp
                        color: NamedColors.grey500
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: "Nenhum produto encontrado"
                        font.pixelSize: 28 * ScreenScale.sp
                        color: AppTheme.extraColors.mutedText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }

                GridView {
                    id: grid
                    objectName: "productGrid"

                    readonly property real margin: 24 * ScreenScale.w
                    readonly property real columnGap: 20 * ScreenScale.w
                    readonly property real rowGap: 20 * ScreenScale.h
                    // From the whole window's logical width, not this area's; larger text takes
                    // fewer, wider cards.
                    readonly property int columns: list.columnCount(ScreenScale.windowWidth, ScreenScale.textScale)
                    readonly property real cardWidth: (productArea.width - 2 * margin - (columns - 1) * columnGap) / columns
                    readonly property real cardHeight: cardWidth / 0.75
                    // The drawn cards lie between these two edges of the content: a card is drawn
                    // when its bottom is below the view's top and its top above the view's bottom.
                    // Cards stand a cell apart from the origin, so the edges are put on the nearest
                    // card edge inside the view: they move a row at a time, and the cards work out
                    // their visibility again only when a row comes or goes, not on every frame.
                    readonly property real drawnFrom: originY + cardHeight - 0.5
                        + (Math.floor((contentY - originY - cardHeight) / cellHeight) + 1) * cellHeight
                    readonly property real drawnTo: originY + 0.5
                        + (Math.ceil((contentY + height - originY) / cellHeight) - 1) * cellHeight

                    visible: count > 0
                    // The right edge leaves one gap less: each cell carries the gap after its card.
                    anchors.fill: parent
                    anchors.leftMargin: margin
                    anchors.rightMargin: margin - columnGap
                    topMargin: margin
                    // Room after the last row for the floating cart button.
                    bottomMargin: margin + content.clearance
                    clip: true
                    cellWidth: width / columns - 0.01
                    cellHeight: cardWidth / 0.75 + rowGap
                    model: list.products
                    boundsBehavior: Flickable.StopAtBounds
                    // A search or a category tap replaces the list: cards are reused rather than
                    // built again (building them is most of the cost of an updated grid).
                    reuseItems: true
                    ScrollBar.vertical: ScrollBar {}

                    delegate: ProductCard {
                        required property var product
                        // -1 once the card's product has left the grid (the card may linger, undrawn).
                        required property int index
                        // Set while the grid keeps this card in its pool for reuse.
                        property bool pooled: false

                        // Only a card the grid draws is visible, so that a screen reader never
                        // hears one that left the grid, waits in the pool or was made ahead of a scroll.
                        visible: index >= 0 && !pooled && y + height > grid.drawnFrom && y < grid.drawnTo
                        GridView.onPooled: pooled = true
                        GridView.onReused: pooled = false
                        width: grid.cardWidth
                        height: grid.cardHeight
                        onTap: Navigator.openProductDetail(product)
                    }
                }
            }
        }
    }
}
