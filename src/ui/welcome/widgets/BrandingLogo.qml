import QtQuick
import QtQuick.Window
import Zelbo

// The shop's logo on the welcome screen: fitted into a box 120 design units high with 40 below
// it, or nothing at all (no space taken) while there is no picture to show. Used by WelcomeScreen
// only.
Item {
    id: root

    // Object name of the logo picture; empty for none.
    property string imagePath

    readonly property bool shown: logo.status === Image.Ready

    // Natural width: the logo's own proportions at the box's height.
    implicitWidth: shown ? logo.implicitWidth * logoBox.height / Math.max(1, logo.implicitHeight) : 0
    implicitHeight: shown ? logoBox.height + 40 * ScreenScale.h : 0
    visible: shown

    MinioImageSource {
        id: urlSource
        path: root.imagePath
    }

    Item {
        id: logoBox
        width: root.width
        height: 120 * ScreenScale.h

        Image {
            id: logo
            objectName: "brandingLogoPicture"
            anchors.fill: parent
            source: urlSource.status === MinioImageSource.Ready ? urlSource.url : ""
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            // Decode for the box's height: a large logo stays small in memory.
            sourceSize.height: Math.ceil(logoBox.height * Screen.devicePixelRatio)
        }
    }
}
