import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelbo

// One product of the menu's grid: its picture over the upper three fifths, then its name, its
// description and its price. A product that cannot be ordered now is veiled, badged and does not
// react to taps.
AbstractButton {
    id: card

    required property string productId
    required property string name
    required property string description
    required property string formattedPrice
    required property string imagePath
    required property bool canOrder
    required property bool showsOptionsIcon
    required property string pictureTag

    // The picture that moves into the detail page ("product-image-" + id).
    readonly property Item picture: pictureBox

    // The card's texts keep the design's sizes on the portrait screen the design is drawn for; a
    // card narrower than the design's (landscape, four columns) shrinks them with it, so that the
    // name and the price always fit in its lower two fifths.
    readonly property real textScale: Math.min(ScreenScale.sp, width / designWidth)
    readonly property real designWidth: 331

    // A tap on a product that can be ordered now; other taps are ignored.
    signal tap()

    onClicked: {
        if (canOrder)
            tap();
    }

    objectName: "productCard_" + productId
    // A kiosk is touched: the card answers the press, not a pointer resting over it (which, under
    // a scrolling grid, would light one card after another and cost every frame a hover pass).
    hoverEnabled: false
    focusPolicy: Qt.StrongFocus
    padding: 0
    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.description: description

    background: Rectangle {
        radius: AppTheme.card.radius * ScreenScale.r
        color: AppTheme.colorScheme.surface
        border.width: 1
        border.color: card.down && card.canOrder ? AppTheme.colorScheme.primary : AppTheme.colorScheme.outlineVariant
    }

    // The picture and the texts are placed from the card's own size, not by a layout: the picture
    // has its size as it is made, so it is decoded once at that size, and a change of the texts'
    // sizes does not reach the card (the grid gives it its size).
    contentItem: Item {
        // Upper three fifths: the picture, veiled when the product cannot be ordered.
        Item {
            id: pictureBox
            objectName: "productCardPicture"

            // Set while the moving stand-in takes this picture's place.
            property bool hiddenByMove: false
            readonly property string pictureTag: card.pictureTag

            width: card.width
            height: card.height * 3 / 5
            opacity: hiddenByMove ? 0 : 1

            MinioImage {
                id: image
                anchors.fill: parent
                anchors.margins: 1
                imagePath: card.imagePath
                fallback: Component {
                    Rectangle {
                        color: NamedColors.grey200
                        Icon {
                            anchors.centerIn: parent
                            glyph: Icons.fastfood
                            size: Math.min(parent.width, parent.height) * 0.4
                            color: NamedColors.grey500
                        }
                    }
                }
            }

            // Built only for a product that cannot be ordered (most cards never need it).
            Loader {
                objectName: "productCardUnavailable"
                anchors.fill: parent
                active: !card.canOrder
                visible: active
                sourceComponent: Rectangle {
                    color: Qt.rgba(0, 0, 0, 0.55)

                    Label {
                        objectName: "unavailableBadge"
                        anchors.centerIn: parent
                        text: qsTrId("unavailableBadge")
                        color: AppTheme.colorScheme.onError
                        font.pixelSize: 22 * card.textScale
                        font.bold: true
                        leftPadding: 16 * card.textScale
                        rightPadding: 16 * card.textScale
                        topPadding: 8 * card.textScale
                        bottomPadding: 8 * card.textScale
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        background: Rectangle {
                            radius: 8 * ScreenScale.r
                            color: AppTheme.colorScheme.error
                        }
                    }
                }
            }
        }

        // Lower two fifths: name, description, price (plain texts: a card is made for every row that
        // scrolls in, and a styled label costs several times as much to make).
        ColumnLayout {
            anchors.top: pictureBox.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 14 * card.textScale
            spacing: 4 * card.textScale

            Text {
                objectName: "productCardName"
                Layout.fillWidth: true
                Layout.minimumHeight: implicitHeight
                text: card.name
                font.pixelSize: 26 * card.textScale
                font.bold: true
                color: AppTheme.colorScheme.onSurface
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            // Takes what the name and the price leave: on a short card it gives up lines (ellipsis)
            // so that the price is always seen.
            Text {
                objectName: "productCardDescription"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 0
                Layout.preferredHeight: implicitHeight
                visible: text !== ""
                text: card.description
                font.pixelSize: 20 * card.textScale
                color: AppTheme.colorScheme.onSurfaceVariant
                verticalAlignment: Text.AlignTop
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                // Text gives up whole lines to fit its height, but always draws its first one:
                // cut only that, when even it does not fit (a clip splits the grid's text batches).
                clip: contentHeight > height
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item {
                Layout.fillHeight: true
                visible: !card.description
            }
            RowLayout {
                Layout.fillWidth: true

                Text {
                    objectName: "productCardPrice"
                    Layout.fillWidth: true
                    text: card.formattedPrice
                    font.pixelSize: 28 * card.textScale
                    font.bold: true
                    color: AppTheme.colorScheme.primary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                // Made only for a product with options (most cards never need it).
                Loader {
                    objectName: "productCardOptionsIcon"
                    active: card.showsOptionsIcon
                    visible: active
                    sourceComponent: Icon {
                        glyph: Icons.tune
                        size: 30 * card.textScale
                        color: AppTheme.colorScheme.onSurfaceVariant
                    }
                }
            }
        }
    }

    FocusFrame {
        cornerRadius: AppTheme.card.radius * ScreenScale.r
    }
}
