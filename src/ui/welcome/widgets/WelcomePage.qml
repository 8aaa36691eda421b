import QtQuick
import QtQuick.Controls

// The page at the bottom of the stack, waiting for the next customer.
Page {
    id: page
    objectName: "welcomePage"

    Image {
        anchors.fill: parent
        source: "qrc:/assets/images/lanchonete-generica-1.png"
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        sourceSize.width: page.width
    }
}
