import QtQuick
import QtQuick.Controls
import Zelbo

// A section title of the configuration form, with its optional note in small grey type.
Column {
    id: header
    property string title: ""
    property string note: ""

    spacing: 8 * ScreenScale.h

    Label {
        text: header.title
        width: header.width
        font.pixelSize: 40 * ScreenScale.sp
        font.bold: true
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Label {
        visible: header.note.length > 0
        text: header.note
        width: header.width
        color: NamedColors.grey600
        font.pixelSize: 24 * ScreenScale.sp
        wrapMode: Text.WordWrap
    }
}
