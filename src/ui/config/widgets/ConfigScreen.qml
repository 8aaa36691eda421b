import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zelbo

// The operator's configuration page (Ctrl+Alt+K): the kiosk's identity, addresses and credentials,
// read from the local database and written back as a whole on saving. English only.
ZelboPage {
    id: page
    objectName: "configScreen"
    backName: "Back"
    title: "Zelbo Configuration"
    Accessible.role: Accessible.Pane
    Accessible.name: title

    readonly property color successColour: NamedColors.green700
    readonly property color failureColour: NamedColors.red700

    ConfigWatcher {
        id: model
        objectName: "configModel"
        onSaveSucceeded: snackBar.show("Configuration saved successfully", page.successColour)
        onContentChanged: page.showSaveError()
    }
    readonly property ConfigForm form: model.form

    // A save failure is shown again on every redraw of the form until the next save clears it.
    function showSaveError() {
        if (model.saveError.length > 0)
            snackBar.show("Error: " + model.saveError, page.failureColour)
    }
    function save() {
        model.save()
    }

    Connections {
        target: page.form
        function onMinioUseSSLChanged() { page.showSaveError() }
    }

    actions: [
        IconButton {
            objectName: "saveAction"
            visible: model.view === ConfigWatcher.Data && !model.isSaving
            glyph: Icons.save
            name: "Save Configuration"
            onClicked: page.save()
        },
        BusyIndicator {
            objectName: "savingIndicator"
            visible: model.view === ConfigWatcher.Data && model.isSaving
            running: visible
            width: Math.max(48, 96 * ScreenScale.r)
            height: width
            Material.accent: AppTheme.appBar.foregroundColor
            Accessible.name: "Saving"
        }
    ]

    // Loading: a ring in the middle of the page.
    BusyIndicator {
        objectName: "loadingIndicator"
        anchors.centerIn: parent
        visible: model.view === ConfigWatcher.Loading
        running: visible
        Accessible.name: "Loading configuration"
    }

    // The row could not be read.
    ColumnLayout {
        objectName: "loadError"
        anchors.centerIn: parent
        width: parent.width - 96 * ScreenScale.w
        visible: model.view === ConfigWatcher.Error
        spacing: 24 * ScreenScale.h

        Icon {
            Layout.alignment: Qt.AlignHCenter
            glyph: Icons.error
            color: page.failureColour
            size: 128 * ScreenScale.sp
        }
        Label {
            objectName: "loadErrorText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Error loading configuration: " + model.failure
            font.pixelSize: 28 * ScreenScale.sp
        }
        Button {
            objectName: "retryButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Retry"
            font.pixelSize: 28 * ScreenScale.sp
            onClicked: model.retry()
        }
    }

    Flickable {
        id: scroller
        // Out of screen readers' way while scrolled out of sight.
        AccessibleViewport {
            view: scroller
        }
        objectName: "configForm"
        anchors.fill: parent
        visible: model.view === ConfigWatcher.Data
        contentWidth: width
        contentHeight: content.implicitHeight + 2 * 32 * ScreenScale.h
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            x: 32 * ScreenScale.w
            y: 32 * ScreenScale.h
            width: scroller.width - 2 * 32 * ScreenScale.w
            spacing: 28 * ScreenScale.h

            ConfigSectionHeader {
                Layout.fillWidth: true
                title: "General Configuration"
            }
            ConfigTextField {
                objectName: "storeIdField"
                Layout.fillWidth: true
                label: "Store ID"
                hint: "Enter the store identifier"
                value: page.form.storeId
                errorText: page.form.errors.storeId || ""
                onEdited: (text) => page.form.storeId = text
            }
            ConfigTextField {
                objectName: "zelboIdField"
                Layout.fillWidth: true
                label: "Zelbo ID"
                hint: "Enter the zelbo identifier"
                value: page.form.zelboId
                errorText: page.form.errors.zelboId || ""
                onEdited: (text) => page.form.zelboId = text
            }
            ConfigTextField {
                objectName: "apiKeyField"
                Layout.fillWidth: true
                label: "API Key"
                hint: "Enter the API key"
                obscured: true
                value: page.form.apiKey
                errorText: page.form.errors.apiKey || ""
                onEdited: (text) => page.form.apiKey = text
            }
            ConfigTextField {
                objectName: "apiBaseUrlField"
                Layout.fillWidth: true
                label: "API Base URL"
                hint: "https://api.example.com"
                value: page.form.apiBaseUrl
                errorText: page.form.errors.apiBaseUrl || ""
                onEdited: (text) => page.form.apiBaseUrl = text
            }
            ConfigTextField {
                objectName: "natsUrlField"
                Layout.fillWidth: true
                label: "NATS URL"
                hint: "nats://localhost:4222"
                value: page.form.natsUrl
                errorText: page.form.errors.natsUrl || ""
                onEdited: (text) => page.form.natsUrl = text
            }
            ConfigTextField {
                objectName: "storeConfigurationField"
                Layout.fillWidth: true
                label: "Store Configuration (JSON)"
                hint: "{\"key\": \"value\"}"
                lines: 3
                value: page.form.storeConfiguration
                errorText: page.form.errors.storeConfiguration || ""
                onEdited: (text) => page.form.storeConfiguration = text
            }

            ConfigSectionHeader {
                Layout.fillWidth: true
                Layout.topMargin: 24 * ScreenScale.h
                title: "MinIO Configuration"
                note: "Configure MinIO for image storage. Leave empty to disable."
            }
            ConfigTextField {
                objectName: "minioEndpointField"
                Layout.fillWidth: true
                label: "MinIO Endpoint"
                hint: "minio.example.com or localhost:9000"
                value: page.form.minioEndpoint
                onEdited: (text) => page.form.minioEndpoint = text
            }
            ConfigTextField {
                objectName: "minioAccessKeyField"
                Layout.fillWidth: true
                label: "Access Key"
                hint: "Enter MinIO access key"
                obscured: true
                value: page.form.minioAccessKey
                onEdited: (text) => page.form.minioAccessKey = text
            }
            ConfigTextField {
                objectName: "minioSecretKeyField"
                Layout.fillWidth: true
                label: "Secret Key"
                hint: "Enter MinIO secret key"
                obscured: true
                value: page.form.minioSecretKey
                onEdited: (text) => page.form.minioSecretKey = text
            }
            ConfigTextField {
                objectName: "minioBucketField"
                Layout.fillWidth: true
                label: "Bucket Name"
                hint: "Enter the bucket name"
                value: page.form.minioBucket
                onEdited: (text) => page.form.minioBucket = text
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 16 * ScreenScale.w

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4 * ScreenScale.h
                    Label {
                        text: "Use SSL"
                        font.pixelSize: 30 * ScreenScale.sp
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "Enable HTTPS for MinIO connection"
                        color: NamedColors.grey600
                        font.pixelSize: 24 * ScreenScale.sp
                        wrapMode: Text.WordWrap
                    }
                }
                Switch {
                    objectName: "useSslSwitch"
                    checked: page.form.minioUseSSL
                    onToggled: page.form.minioUseSSL = checked
                    Accessible.name: "Use SSL"
                    Accessible.description: "Enable HTTPS for MinIO connection"
                }
            }

            ConfigSectionHeader {
                Layout.fillWidth: true
                Layout.topMargin: 24 * ScreenScale.h
                title: "Printer Configuration"
                note: "Configure the thermal printer port. Leave empty to disable printing."
            }
            ConfigTextField {
                objectName: "printerPortField"
                Layout.fillWidth: true
                label: "Printer Port"
                hint: "/dev/usb/lp0 or /dev/Impressora"
                value: page.form.printerPort
                onEdited: (text) => page.form.printerPort = text
            }

            Button {
                objectName: "saveButton"
                Layout.fillWidth: true
                Layout.topMargin: 24 * ScreenScale.h
                // Tall enough for its label at every window shape.
                Layout.preferredHeight: Math.max(112 * ScreenScale.h, implicitHeight)
                enabled: !model.isSaving
                highlighted: true
                Material.accent: AppTheme.colorScheme.primary
                text: model.isSaving ? "Saving..." : "Save Configuration"
                font.pixelSize: 30 * ScreenScale.sp
                Accessible.name: text
                contentItem: RowLayout {
                    spacing: 16 * ScreenScale.w
                    Item { Layout.fillWidth: true }
                    BusyIndicator {
                        visible: model.isSaving
                        running: visible
                        Layout.preferredWidth: 48 * ScreenScale.w
                        Layout.preferredHeight: 48 * ScreenScale.w
                        Accessible.ignored: true
                    }
                    Icon {
                        visible: !model.isSaving
                        glyph: Icons.save
                        color: AppTheme.colorScheme.onPrimary
                        size: 40 * ScreenScale.sp
                    }
                    Label {
                        text: parent.parent.text
                        font: parent.parent.font
                        color: model.isSaving ? NamedColors.grey600 : AppTheme.colorScheme.onPrimary
                        Accessible.ignored: true
                    }
                    Item { Layout.fillWidth: true }
                }
                onClicked: page.save()
            }

            OperatorTipBox {
                objectName: "configTip"
                Layout.fillWidth: true
                Layout.topMargin: 16 * ScreenScale.h
                text: "Tip: Press Ctrl+Alt+K anywhere in the app to open this configuration screen."
            }
        }
    }

    ConfigSnackBar {
        id: snackBar
        objectName: "snackBar"
    }
}
