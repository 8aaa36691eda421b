import QtQuick
import QtQuick.Window
import Zelbo

// The welcome screen's background: the shop's splash picture covering the screen, over the
// built-in background that shows whenever the picture is not there (no path, no URL, a lookup
// that failed, the download under way or failed). Used by WelcomeScreen only.
Item {
    id: root

    // Object name of the splash picture; empty for none.
    property string imagePath

    // "builtIn" or "picture": what covers the screen now.
    readonly property string shown: splash.status === Image.Ready ? "picture" : "builtIn"

    // The built-in background: the primary colour fading to 80 % towards the bottom, under the
    // built-in picture.
    Rectangle {
        objectName: "splashDefaultBackground"
        anchors.fill: parent
        visible: root.shown === "builtIn"
        gradient: Gradient {
            GradientStop {
                objectName: "splashGradientTop"
                position: 0
                color: AppTheme.colorScheme.primary
            }
            GradientStop {
                position: 1
                color: Qt.rgba(AppTheme.colorScheme.primary.r, AppTheme.colorScheme.primary.g,
                               AppTheme.colorScheme.primary.b, 0.8)
            }
        }

        Image {
            anchors.fill: parent
            source: "qrc:/assets/images/lanchonete-generica-1.png"
            fillMode: Image.PreserveAspectCrop
            horizontalAlignment: Image.AlignHCenter
            verticalAlignment: Image.AlignVCenter
            asynchronous: true
            sourceSize.width: root.width
        }
    }

    MinioImageSource {
        id: urlSource
        path: root.imagePath
    }

    Image {
        id: splash
        objectName: "splashPicture"
        anchors.fill: parent
        source: urlSource.status === MinioImageSource.Ready ? urlSource.url : ""
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        sourceSize: Qt.size(Math.ceil(root.width * Screen.devicePixelRatio),
                            Math.ceil(root.height * Screen.devicePixelRatio))
        visible: root.shown === "picture"
    }
}
