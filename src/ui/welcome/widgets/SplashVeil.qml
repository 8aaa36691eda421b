import QtQuick
import Zelbo

// The welcome screen's veil over its background: the layers behind blurred (Gaussian, 3 units)
// and tinted with black at 20 % (80 % in the high-contrast colours, for the white texts on it).
// The software renderer has no shader effects: there the veil is the tint alone. The blur's module
// and shaders are loaded and compiled when it is first made (tens of milliseconds), so it joins once
// the window has shown its first frame: the kiosk comes up with the tint, and the blur follows on
// the next frames. The blur draws through window-sized layers (about 33 MB in a software-rendered
// 1080 x 1920 window), so it is kept only while the page shows: covered by the menu or any other
// page, the welcome page lets it go, and makes it again as it comes back into view. Used by
// WelcomeScreen only.
Item {
    id: veil

    property Item source
    // Set once the window this veil is in has swapped its first frame.
    property bool windowShown: false
    // Whether the blur should be drawn now: after the first frame, while the page shows, over a
    // source (the software renderer, which cannot blur, draws the tint alone all the same).
    readonly property bool blurWanted: windowShown && visible && source !== null

    Connections {
        target: veil.Window.window
        enabled: !veil.windowShown
        function onFrameSwapped() { veil.windowShown = true }
    }

    Loader {
        id: blur
        objectName: "welcomeBlur"
        anchors.fill: parent
        active: veil.blurWanted && GraphicsInfo.api !== GraphicsInfo.Software
        source: "SplashBlur.qml"
    }
    Binding {
        target: blur.item
        when: blur.status === Loader.Ready
        property: "source"
        value: veil.source
    }

    Rectangle {
        objectName: "welcomeTint"
        anchors.fill: parent
        color: AppTheme.extraColors.veil
    }
}
