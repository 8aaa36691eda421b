import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zelbo

// The application shell: one window, a 1080 x 1920 portrait design scaled to it, one navigation
// stack, and the shop's branding applied to the theme as soon as it is read (and whenever the
// back office changes it).
ApplicationWindow {
    id: app
    objectName: "zelboApp"
    title: "Zelbo Self-Service"
    width: 540
    height: 960
    visibility: KioskWindow.fullScreen ? Window.FullScreen : Window.AutomaticVisibility
    visible: true

    Material.theme: Material.Light
    Material.primary: AppTheme.colorScheme.primary
    Material.accent: AppTheme.colorScheme.secondary
    Material.background: AppTheme.pageBackground
    color: AppTheme.pageBackground

    // Light theme of the default colours until the branding is there, then the shop's own.
    BrandingWatcher {
        id: branding
        objectName: "shellBranding"
        theme: AppTheme
    }

    // Design units follow the window.
    Binding {
        target: ScreenScale
        property: "windowWidth"
        value: app.width
    }
    Binding {
        target: ScreenScale
        property: "windowHeight"
        value: app.height
    }

    // The navigation stack; its bottom page waits for the next customer.
    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        initialItem: WelcomePage {}
    }
}
