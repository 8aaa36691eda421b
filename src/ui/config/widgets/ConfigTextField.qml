import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zelbo

// One field of the configuration form: an outlined box with its label on the border, the hint
// while empty, and the message of the last save's check under it.
Column {
    id: field
    property string label: ""
    property string hint: ""
    // Shown as dots (secrets).
    property bool obscured: false
    // Lines of text shown at once (the store configuration shows three).
    property int lines: 1
    // The form's value; `edited` carries what the operator typed.
    property string value: ""
    property string errorText: ""
    readonly property Item input: lines > 1 ? area : line
    signal edited(string text)

    spacing: 6 * ScreenScale.h

    Item {
        width: field.width
        height: (field.lines > 1 ? area.height : line.implicitHeight) + outline.anchors.topMargin

        Rectangle {
            id: outline
            anchors.fill: parent
            // Half the label stands above the outline.
            anchors.topMargin: fieldLabel.height / 2
            radius: 8 * ScreenScale.r
            color: "transparent"
            border.width: field.input.activeFocus ? Math.max(2, 4 * ScreenScale.r) : Math.max(1, 2 * ScreenScale.r)
            border.color: field.errorText.length > 0 ? Material.color(Material.Red)
                        : field.input.activeFocus ? Material.primary : NamedColors.grey500
        }

        TextField {
            id: line
            objectName: field.objectName + "Input"
            visible: field.lines === 1
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: outline.top
            leftPadding: 24 * ScreenScale.w
            rightPadding: 24 * ScreenScale.w
            // The hint starts below the label's lower half.
            topPadding: Math.max(22 * ScreenScale.h, fieldLabel.height / 2 + 8 * ScreenScale.h)
            bottomPadding: 22 * ScreenScale.h
            font.pixelSize: 28 * ScreenScale.sp
            background: null
            text: field.value
            placeholderText: field.hint
            echoMode: field.obscured ? TextInput.Password : TextInput.Normal
            onTextEdited: field.edited(text)
            Accessible.name: field.label
            Accessible.description: field.errorText.length > 0 ? field.errorText : field.hint
        }

        TextArea {
            id: area
            objectName: field.objectName + "Input"
            visible: field.lines > 1
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: outline.top
            leftPadding: 24 * ScreenScale.w
            rightPadding: 24 * ScreenScale.w
            topPadding: Math.max(22 * ScreenScale.h, fieldLabel.height / 2 + 8 * ScreenScale.h)
            bottomPadding: 22 * ScreenScale.h
            font.pixelSize: 28 * ScreenScale.sp
            background: null
            wrapMode: TextEdit.Wrap
            height: Math.max(implicitHeight, field.lines * font.pixelSize * 1.4 + topPadding + bottomPadding)
            text: field.value
            placeholderText: field.hint
            onTextChanged: if (activeFocus && text !== field.value) field.edited(text)
            Accessible.name: field.label
            Accessible.description: field.errorText.length > 0 ? field.errorText : field.hint
        }

        // The label sits on the outline, over a patch of the page's colour.
        Label {
            id: fieldLabel
            x: 16 * ScreenScale.w
            y: 0
            leftPadding: 8 * ScreenScale.w
            rightPadding: 8 * ScreenScale.w
            text: field.label
            font.pixelSize: 22 * ScreenScale.sp
            color: field.errorText.length > 0 ? Material.color(Material.Red)
                 : field.input.activeFocus ? Material.primary : NamedColors.grey700
            background: Rectangle { color: AppTheme.pageBackground }
            Accessible.ignored: true
        }
    }

    Label {
        objectName: field.objectName + "Error"
        visible: field.errorText.length > 0
        leftPadding: 24 * ScreenScale.w
        text: field.errorText
        color: Material.color(Material.Red)
        font.pixelSize: 22 * ScreenScale.sp
    }
}
