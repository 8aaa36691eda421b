import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zelbo

// Asks for the operator PIN before an operator page opens (only when the installation sets one).
// A wrong PIN opens nothing; after five wrong tries in a row the prompt is refused for a minute.
ZelboPage {
    id: page
    objectName: "operatorPinPage"
    backName: "Back"
    title: "Operator PIN"
    Accessible.role: Accessible.Pane
    Accessible.name: title

    // The process's gate (KeyboardShortcutHandler.pinGate): it checks the PIN and says what the
    // page shows under the field.
    required property OperatorPinGate gate
    // The page to open once the PIN is right: Navigator.configRoute or Navigator.statusRoute.
    required property string target

    function unlock() {
        const accepted = gate.unlock(pinField.text)
        pinField.text = ""
        if (accepted) {
            const target = page.target
            // The PIN page gives its place to the page it guarded.
            Navigator.back()
            if (target === Navigator.statusRoute)
                Navigator.openStatus()
            else
                Navigator.openConfig()
        }
    }

    Component.onCompleted: {
        gate.openPrompt()
        pinField.forceActiveFocus()
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 96 * ScreenScale.w, 720 * ScreenScale.w)
        spacing: 32 * ScreenScale.h

        Icon {
            Layout.alignment: Qt.AlignHCenter
            glyph: Icons.lock
            color: AppTheme.colorScheme.primary
            size: 128 * ScreenScale.sp
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: page.gate.instruction(page.target)
            font.pixelSize: 30 * ScreenScale.sp
        }
        TextField {
            id: pinField
            objectName: "pinField"
            Layout.fillWidth: true
            enabled: !page.gate.locked && !page.gate.unavailable
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            placeholderText: "PIN"
            font.pixelSize: 36 * ScreenScale.sp
            horizontalAlignment: TextInput.AlignHCenter
            Accessible.name: "Operator PIN"
            // What screen readers read for a password field (its name is not given out).
            Accessible.description: "Operator PIN"
            onAccepted: page.unlock()
        }
        Button {
            objectName: "unlockButton"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(104 * ScreenScale.h, implicitHeight)
            enabled: pinField.enabled && pinField.text.length > 0
            highlighted: true
            Material.accent: AppTheme.colorScheme.primary
            text: "Unlock"
            font.pixelSize: 30 * ScreenScale.sp
            Accessible.role: Accessible.Button
            Accessible.name: text
            onClicked: page.unlock()
        }
        Label {
            objectName: "pinMessage"
            Layout.fillWidth: true
            visible: text.length > 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: page.gate.message
            color: NamedColors.red700
            font.pixelSize: 26 * ScreenScale.sp
        }
    }
}
