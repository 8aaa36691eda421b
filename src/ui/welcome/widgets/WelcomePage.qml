import QtQuick
import QtQuick.Controls
import Zelbo

// The page at the bottom of the stack, waiting for the next customer: the shop's splash picture
// (or the built-in background) behind its logo.
Page {
    id: page
    objectName: "welcomePage"

    // Until the branding is read there is no splash picture and no logo.
    BrandingWatcher {
        id: branding
    }

    background: SplashBackground {
        objectName: "splashBackground"
        imagePath: branding.splashImage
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
    }
}
