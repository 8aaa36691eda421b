import QtQuick
import Qt5Compat.GraphicalEffects
import Zelbo

// The welcome screen's veil over its background: the layers behind blurred (Gaussian, 3 units)
// and tinted with black at 20 %. The software renderer has no shader effects: there the veil is
// the tint alone. Used by WelcomeScreen only.
Item {
    id: veil

    property Item source

    Loader {
        anchors.fill: parent
        active: GraphicsInfo.api !== GraphicsInfo.Software && veil.source !== null
        sourceComponent: GaussianBlur {
            source: veil.source
            deviation: 3 * ScreenScale.r
            radius: Math.ceil(2 * deviation)
            samples: 2 * radius + 1
        }
    }

    Rectangle {
        objectName: "welcomeTint"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.2)
    }
}
