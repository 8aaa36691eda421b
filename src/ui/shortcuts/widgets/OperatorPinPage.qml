import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zelbo

// Asks for the operator PIN before an operator page opens (only when the installation sets one).
// A wrong PIN opens nothing; after five wrong tries in a row the prompt is refused for a minute.
Page {
    id: page
    objectName: "operatorPinPage"
    title: "Operator PIN"
    Accessible.role: Accessible.Pane
    Accessible.name: title

    // The process's gate (KeyboardShortcutHandler.pinGate).
    required property var gate
    // The page to open once the PIN is right: "config" or "status".
    required property string target
    property string message: ""

    signal accepted(string target)
    signal backRequested()

    function unlock() {
        const verdict = gate.attempt(pinField.text)
        pinField.text = ""
        if (verdict === "accepted") {
            message = ""
            page.accepted(page.target)
        } else {
            showVerdict(verdict)
        }
    }
    function showVerdict(verdict) {
        if (verdict === "unavailable")
            message = "The operator PIN setting could not be read. See the kiosk's log."
        else if (verdict === "locked" || gate.locked)
            message = "Too many wrong PINs. Try again in " + gate.secondsLeft() + " s."
        else
            message = "Wrong PIN. " + gate.attemptsLeft + (gate.attemptsLeft === 1 ? " try left." : " tries left.")
    }

    Component.onCompleted: {
        if (gate.unavailable)
            showVerdict("unavailable")
        else if (gate.locked)
            showVerdict("locked")
        pinField.forceActiveFocus()
    }

    // The countdown while the prompt is refused.
    Timer {
        interval: 1000
        repeat: true
        running: page.gate.locked
        onTriggered: page.showVerdict("locked")
    }
    Connections {
        target: page.gate
        function onLockChanged() {
            if (!page.gate.locked && page.message.startsWith("Too many"))
                page.message = ""
        }
    }

    header: ToolBar {
        objectName: "pinTopBar"
        Material.background: AppTheme.colorScheme.primary
        Material.foreground: AppTheme.colorScheme.onPrimary
        height: 112 * ScreenScale.h

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8 * ScreenScale.w
            spacing: 16 * ScreenScale.w

            ToolButton {
                objectName: "backButton"
                Layout.preferredWidth: 96 * ScreenScale.w
                Layout.fillHeight: true
                contentItem: OperatorIcon { text: "\ue5c4"; color: AppTheme.colorScheme.onPrimary }
                Accessible.name: "Back"
                onClicked: page.backRequested()
            }
            Label {
                Layout.fillWidth: true
                text: page.title
                font.pixelSize: 40 * ScreenScale.sp
                font.weight: Font.Medium
                color: AppTheme.colorScheme.onPrimary
            }
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 96 * ScreenScale.w, 720 * ScreenScale.w)
        spacing: 32 * ScreenScale.h

        OperatorIcon {
            Layout.alignment: Qt.AlignHCenter
            text: "\ue897"  // lock
            name: "Locked"
            color: AppTheme.colorScheme.primary
            size: 128 * ScreenScale.sp
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: page.target === "status" ? "Enter the operator PIN to open the service status page."
                                           : "Enter the operator PIN to open the configuration page."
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
            onAccepted: page.unlock()
        }
        Button {
            objectName: "unlockButton"
            Layout.fillWidth: true
            Layout.preferredHeight: 104 * ScreenScale.h
            enabled: pinField.enabled && pinField.text.length > 0
            highlighted: true
            Material.accent: AppTheme.colorScheme.primary
            text: "Unlock"
            font.pixelSize: 30 * ScreenScale.sp
            onClicked: page.unlock()
        }
        Label {
            objectName: "pinMessage"
            Layout.fillWidth: true
            visible: page.message.length > 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: page.message
            color: "#D32F2F"
            font.pixelSize: 26 * ScreenScale.sp
        }
    }
}
