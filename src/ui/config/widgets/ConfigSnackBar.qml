import QtQuick
import QtQuick.Controls
import Zelbo

// A short message at the bottom of the window for four seconds (three times as long while a
// customer's aids are on), green or red.
Popup {
    id: snack
    property alias text: message.text
    property color tint: NamedColors.green700
    // How long a message stays, ms.
    readonly property int closesAfter: hideTimer.waitTime

    // Replaces whatever is shown and starts the four seconds again.
    function show(messageText, colour) {
        message.text = messageText
        tint = colour
        hideTimer.restart()
        open()
    }

    parent: Overlay.overlay
    x: 32 * ScreenScale.w
    width: parent ? parent.width - 2 * x : 0
    y: parent ? parent.height - height - 48 * ScreenScale.h : 0
    padding: 28 * ScreenScale.w
    closePolicy: Popup.NoAutoClose
    modal: false
    focus: false
    background: Rectangle {
        color: snack.tint
        radius: 8 * ScreenScale.r
    }
    contentItem: Label {
        id: message
        objectName: "snackBarText"
        color: "white"
        wrapMode: Text.WordWrap
        font.pixelSize: 28 * ScreenScale.sp
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }

    ClosingTimer {
        id: hideTimer
        interval: 4000
        multiplier: CustomerAids.timeMultiplier
        onTriggered: snack.close()
    }
}
