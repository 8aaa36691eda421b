import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Zelbo

// A picture from the object store. Shows a grey loading box while the URL or the picture is on
// its way, the caller's fallback when there is no path, no URL or no picture, and otherwise the
// picture, decoded at the size it is shown and filling the box as `fillMode` asks.
Item {
    id: root

    // Object name of the picture in the store's bucket; empty, null or undefined for none.
    property var imagePath
    // How the picture fills the box: every screen asks for cover (scale to fill, crop overflow).
    property int fillMode: Image.PreserveAspectCrop
    // The caller's placeholder, shown whenever no picture can be.
    property Component fallback
    // Rounded corners: the corners outside a rounded box of this radius are painted in
    // `cornerColor`, the colour of what the view stands on (no shader, so every renderer draws it).
    property real cornerRadius: 0
    property color cornerColor: AppTheme.pageBackground

    // "loading", "fallback" or "picture": what the view shows now.
    readonly property string shown: {
        switch (urlSource.status) {
        case MinioImageSource.Loading:
            return "loading";
        case MinioImageSource.Ready:
            if (picture.status === Image.Ready)
                return "picture";
            return picture.status === Image.Error ? "fallback" : "loading";
        default:
            return "fallback";
        }
    }

    // Only the corner frame reaches outside the box: a cropped picture is cut to the box by the
    // image itself, and every clip costs the renderer a batch of its own per image.
    clip: cornerRadius > 0

    MinioImageSource {
        id: urlSource
        path: typeof root.imagePath === "string" ? root.imagePath : ""
    }

    Image {
        id: picture
        objectName: "minioImagePicture"
        anchors.fill: parent
        source: urlSource.status === MinioImageSource.Ready ? urlSource.url : ""
        fillMode: root.fillMode
        asynchronous: true
        // Decode at the shown size: a 4000-pixel photo in a 300-pixel card stays small in memory.
        sourceSize: Qt.size(Math.ceil(root.width * Screen.devicePixelRatio),
                            Math.ceil(root.height * Screen.devicePixelRatio))
        visible: root.shown === "picture"
    }

    // The grey box shows at once; its progress indicator only once the picture has been loading
    // for 300 ms: a picture from the disk cache comes sooner, so a card that scrolls in neither
    // builds the indicator nor flashes it.
    Rectangle {
        id: loadingBox
        objectName: "minioImageLoading"
        anchors.fill: parent
        visible: root.shown === "loading"
        color: NamedColors.grey200

        // Set once the box has been shown for 300 ms, cleared when it hides.
        property bool slow: false

        onVisibleChanged: slow = false

        Timer {
            interval: 300
            running: loadingBox.visible && !loadingBox.slow
            onTriggered: loadingBox.slow = true
        }

        Loader {
            objectName: "minioImageLoadingIndicator"
            anchors.centerIn: parent
            active: loadingBox.slow
            sourceComponent: BusyIndicator {
                running: true
            }
        }
    }

    Loader {
        objectName: "minioImageFallback"
        anchors.fill: parent
        active: root.shown === "fallback"
        sourceComponent: root.fallback
    }

    // A frame as thick as the radius around the box: its inner edge is the rounded box, so it
    // covers exactly the corners outside it.
    Rectangle {
        objectName: "minioImageCorners"
        visible: root.cornerRadius > 0
        anchors.fill: parent
        anchors.margins: -root.cornerRadius
        radius: 2 * root.cornerRadius
        color: "transparent"
        border.width: root.cornerRadius
        border.color: root.cornerColor
    }
}
