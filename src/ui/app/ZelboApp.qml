import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zelbo

// The application shell: one window, a 1080 x 1920 portrait design scaled to it, one navigation stack.
ApplicationWindow {
    id: app
    objectName: "zelboApp"
    title: "Zelbo Self-Service"
    width: 540
    height: 960
    visible: true

    Material.theme: Material.Light

    // The navigation stack; its bottom page waits for the next customer.
    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        initialItem: WelcomePage {}
    }
}
