import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelbo

// The menu's left panel: the search field, the all-products entry, a divider and one entry per
// category. The panel keeps the search text itself: a reload of the list does not clear it.
Rectangle {
    id: panel

    // The categories (a CategoryListModel: categoryId, name, selected).
    property var categories
    // No category selected: the all-products entry is.
    property bool allSelected: true

    // A category chosen; an empty id for all products.
    signal categorySelected(string categoryId, bool all)
    // The search text changed (every change), or the clear button emptied it.
    signal searchChanged(string text)
    signal searchCleared()

    property alias searchText: search.text

    color: AppTheme.colorScheme.surface

    // One entry of the panel: icon, name, and the check mark when selected. Selected: primary at
    // 10 %, a primary border, bold primary name; under the pointer: primary at 5 %.
    component Entry: AbstractButton {
        id: entry

        property string glyph
        property bool selected

        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Layout.fillWidth: true
        leftPadding: 20 * ScreenScale.w
        rightPadding: 16 * ScreenScale.w
        topPadding: 22 * ScreenScale.h
        bottomPadding: 22 * ScreenScale.h
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.checkable: true
        Accessible.checked: selected

        background: Rectangle {
            objectName: "categoryEntryBackground"
            readonly property color primary: AppTheme.colorScheme.primary
            radius: 12 * ScreenScale.r
            color: Qt.rgba(primary.r, primary.g, primary.b, entry.selected ? 0.10 : entry.hovered ? 0.05 : 0)
            border.width: entry.selected ? Math.max(1, 2 * ScreenScale.r) : 0
            border.color: primary
            Behavior on color {
                ColorAnimation {
                    duration: 200
                }
            }
        }
        // The entries' texts and icons use the platform's glyph rendering rather than distance
        // fields: the panel stands still beside the grid, and every software-drawn frame of a
        // scrolling menu draws its glyphs again, at less cost this way.
        contentItem: RowLayout {
            spacing: 16 * ScreenScale.w

            Icon {
                renderType: Text.NativeRendering
                glyph: entry.glyph
                size: 34 * ScreenScale.sp
                color: entry.selected ? AppTheme.colorScheme.primary : AppTheme.colorScheme.onSurfaceVariant
            }
            Label {
                renderType: Text.NativeRendering
                Layout.fillWidth: true
                text: entry.text
                font.pixelSize: 24 * ScreenScale.sp
                font.bold: entry.selected
                color: entry.selected ? AppTheme.colorScheme.primary : AppTheme.colorScheme.onSurface
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            Icon {
                visible: entry.selected
                renderType: Text.NativeRendering
                glyph: Icons.checkCircle
                size: 30 * ScreenScale.sp
                color: AppTheme.colorScheme.primary
            }
        }

        FocusFrame {
            cornerRadius: 12 * ScreenScale.r
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16 * ScreenScale.w
        spacing: 8 * ScreenScale.h

        TextField {
            id: search
            objectName: "searchField"

            // Set while the clear button empties the field (it searches once, through clearSearch).
            property bool clearing: false

            Layout.fillWidth: true
            placeholderText: qsTrId("searchHint")
            font.pixelSize: 24 * ScreenScale.sp
            // The theme's text-field style: filled, inner spacing, rounded, grey border, primary when focused.
            topPadding: AppTheme.input.padding
            bottomPadding: AppTheme.input.padding
            leftPadding: searchIcon.width + 24 * ScreenScale.w
            rightPadding: clearButton.visible ? clearButton.width + 8 * ScreenScale.w : AppTheme.input.padding
            selectByMouse: true
            background: Rectangle {
                color: AppTheme.input.fillColor
                radius: AppTheme.input.radius
                border.width: search.activeFocus ? AppTheme.input.focusedBorderWidth : AppTheme.input.borderWidth
                border.color: search.activeFocus ? AppTheme.input.focusedBorderColor : AppTheme.input.borderColor
            }
            Accessible.role: Accessible.EditableText
            Accessible.name: placeholderText
            onTextChanged: {
                if (!clearing)
                    panel.searchChanged(text);
            }

            Icon {
                id: searchIcon
                anchors.left: parent.left
                anchors.leftMargin: 12 * ScreenScale.w
                anchors.verticalCenter: parent.verticalCenter
                glyph: Icons.search
                size: 32 * ScreenScale.sp
                color: AppTheme.colorScheme.onSurfaceVariant
            }
            IconButton {
                id: clearButton
                objectName: "clearSearchButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: search.text.length > 0
                glyph: Icons.close
                glyphSize: 28 * ScreenScale.sp
                implicitWidth: Math.max(40, 64 * ScreenScale.r)
                // Never taller than the field: it would reach over the entry below.
                height: Math.min(implicitHeight, search.height)
                color: AppTheme.colorScheme.onSurfaceVariant
                name: qsTrId("clearSearchTooltip")
                onClicked: {
                    search.clearing = true;
                    search.clear();
                    search.clearing = false;
                    panel.searchCleared();
                }
            }
        }

        Entry {
            objectName: "categoryAll"
            glyph: Icons.gridView
            text: "Todos os Produtos"
            selected: panel.allSelected
            onClicked: panel.categorySelected("", true)
        }

        Rectangle {
            objectName: "categoryDivider"
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: AppTheme.colorScheme.outlineVariant
        }

        ListView {
            // Out of screen readers' way while scrolled out of sight.
            AccessibleViewport {
                view: categoryList
            }
            id: categoryList
            objectName: "categoryList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 4 * ScreenScale.h
            model: panel.categories
            boundsBehavior: Flickable.StopAtBounds
            delegate: Entry {
                required property var model

                objectName: "category_" + model.categoryId
                width: categoryList.width
                glyph: Icons.category
                text: model.name
                selected: model.selected
                onClicked: panel.categorySelected(model.categoryId, false)
            }
        }
    }

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: AppTheme.colorScheme.outlineVariant
    }
}
