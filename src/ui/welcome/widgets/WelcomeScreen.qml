import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zelbo

// The page at the bottom of the stack, waiting for the next customer: the shop's picture behind a
// soft veil, its logo, the welcome title, the start button, the three language buttons and the
// customer's aids ("Áudio", "A+"). Out of service, a notice stands where the start button was, and
// nothing on the page starts an order.
Page {
    id: page
    objectName: "welcomePage"

    // Until the branding is read there is no splash picture and no logo.
    BrandingWatcher {
        id: branding
    }

    OutOfServiceWatcher {
        id: outOfService
        objectName: "outOfServiceModel"
    }

    // The page's small buttons (languages and aids): white outline; filled white with the primary
    // colour while selected.
    component OutlineButton: Button {
        id: outlineButton

        property bool selected: false

        flat: true
        leftPadding: 40 * ScreenScale.w
        rightPadding: 40 * ScreenScale.w
        topPadding: 20 * ScreenScale.h
        bottomPadding: 20 * ScreenScale.h
        topInset: 0
        bottomInset: 0
        font.pixelSize: 24 * ScreenScale.sp
        font.bold: true
        checkable: false
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.checkable: true
        Accessible.checked: selected

        contentItem: Text {
            text: outlineButton.text
            font: outlineButton.font
            color: outlineButton.selected ? AppTheme.colorScheme.primary : "white"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.ignored: true
        }
        background: Rectangle {
            implicitWidth: 64
            implicitHeight: 36
            radius: AppTheme.outlinedButton.radius * ScreenScale.r
            color: outlineButton.selected ? "white" : "transparent"
            border.width: 2
            border.color: "white"
        }

        FocusFrame {
            cornerRadius: AppTheme.outlinedButton.radius * ScreenScale.r
        }
    }

    component LanguageButton: OutlineButton {
        property string code

        objectName: "languageButton_" + code
        selected: Language.code === code
        onClicked: Language.select(code)
    }

    background: Item {
        SplashBackground {
            id: splash
            objectName: "splashBackground"
            anchors.fill: parent
            imagePath: branding.splashImage
        }
        // The veil: the picture blurred (where the renderer can) and darkened.
        SplashVeil {
            objectName: "welcomeVeil"
            anchors.fill: parent
            source: splash
        }
    }

    Column {
        id: content
        objectName: "welcomeContent"
        anchors.centerIn: parent
        width: parent.width

        BrandingLogo {
            objectName: "brandingLogo"
            width: content.width
            imagePath: branding.logoImage
        }

        Label {
            objectName: "welcomeTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTrId("welcomeTitle")
            color: "white"
            font.pixelSize: AppTheme.textTheme.displayMedium.size * ScreenScale.sp
            font.weight: Font.Bold
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Item {
            width: 1
            height: 40 * ScreenScale.h
        }

        Button {
            id: startButton
            objectName: "startOrderButton"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !outOfService.isOn
            text: qsTrId("startOrderButton")
            leftPadding: 80 * ScreenScale.w
            rightPadding: 80 * ScreenScale.w
            topPadding: 40 * ScreenScale.h
            bottomPadding: 40 * ScreenScale.h
            topInset: 0
            bottomInset: 0
            font.pixelSize: 32 * ScreenScale.sp
            font.bold: true
            Material.elevation: 2
            Accessible.role: Accessible.Button
            Accessible.name: text
            onClicked: Navigator.openProductList()

            contentItem: Text {
                objectName: "startOrderLabel"
                text: startButton.text
                font: startButton.font
                color: AppTheme.colorScheme.primary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.ignored: true
            }
            background: Rectangle {
                implicitWidth: 64
                implicitHeight: 40
                radius: AppTheme.elevatedButton.radius * ScreenScale.r
                color: startButton.down ? Qt.darker("white", 1.08) : "white"
            }

            FocusFrame {
                cornerRadius: AppTheme.elevatedButton.radius * ScreenScale.r
            }
        }

        // In the start button's place, as large; it starts nothing.
        Label {
            objectName: "outOfServiceMessage"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, content.width - 2 * 40 * ScreenScale.w)
            visible: outOfService.isOn
            text: qsTrId("outOfServiceMessage")
            color: "white"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            leftPadding: 60 * ScreenScale.w
            rightPadding: 60 * ScreenScale.w
            topPadding: 40 * ScreenScale.h
            bottomPadding: 40 * ScreenScale.h
            font.pixelSize: 32 * ScreenScale.sp
            font.bold: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            background: Rectangle {
                radius: AppTheme.elevatedButton.radius * ScreenScale.r
                color: Qt.rgba(0, 0, 0, 0.45)
                border.color: Qt.rgba(1, 1, 1, 0.8)
                border.width: 2
            }
        }

        Item {
            width: 1
            height: 80 * ScreenScale.h
        }

        Label {
            objectName: "selectLanguageLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTrId("selectLanguageLabel")
            color: Qt.rgba(1, 1, 1, 0.9)
            font.pixelSize: AppTheme.textTheme.titleMedium.size * ScreenScale.sp
            font.weight: AppTheme.textTheme.titleMedium.weight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Item {
            width: 1
            height: 20 * ScreenScale.h
        }

        Row {
            objectName: "languageButtons"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 20 * ScreenScale.w

            LanguageButton {
                text: "PT"
                code: "pt"
            }
            LanguageButton {
                text: "EN"
                code: "en"
            }
            LanguageButton {
                text: "ES"
                code: "es"
            }
        }

        Item {
            width: 1
            height: 40 * ScreenScale.h
        }

        // This customer's aids, until the order ends: speech ("Áudio") and larger text with high
        // contrast ("A+"). Out of service they stay, as the languages do.
        Row {
            objectName: "customerAidButtons"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 20 * ScreenScale.w

            OutlineButton {
                objectName: "audioGuidanceButton"
                text: qsTrId("audioGuidanceButton")
                selected: CustomerAids.audioGuidance
                onClicked: CustomerAids.audioGuidance = true
            }
            OutlineButton {
                objectName: "largerTextButton"
                text: "A+"
                selected: CustomerAids.largerText
                Accessible.name: qsTrId("largerTextButton")
                onClicked: CustomerAids.largerText = !CustomerAids.largerText
            }
        }
    }
}
