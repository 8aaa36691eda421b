import QtQuick

// The menu's grid with nothing of the kiosk: the same cells and card shape (rounded rectangle,
// cropped picture over three fifths, name, description, price), pictures read from files.
Item {
    id: root

    required property string pictureDir
    required property int pictures
    required property real gridWidth
    required property real gridHeight
    required property real cellW
    required property real cellH
    required property real cardW
    required property real cardH
    required property real radius
    required property real velocity
    required property int products

    GridView {
        objectName: "bareGrid"
        width: root.gridWidth
        height: root.gridHeight
        anchors.centerIn: parent
        cellWidth: root.cellW
        cellHeight: root.cellH
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        maximumFlickVelocity: root.velocity
        reuseItems: true
        model: root.products

        delegate: Item {
            required property int index
            width: root.cardW
            height: root.cardH

            Rectangle {
                anchors.fill: parent
                radius: root.radius
                color: "white"
                border.width: 1
                border.color: "#cac4d0"
            }
            Image {
                x: 1
                y: 1
                width: parent.width - 2
                height: parent.height * 3 / 5 - 1
                source: "file://" + root.pictureDir + "/products/p" + ("000" + (index % root.pictures)).slice(-4) + ".jpg"
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                sourceSize: Qt.size(width, height)
                clip: true
            }
            Column {
                x: 14
                y: parent.height * 3 / 5 + 14
                width: parent.width - 28
                spacing: 4
                Text {
                    width: parent.width
                    text: "Produto número " + index
                    font.pixelSize: 26
                    font.bold: true
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    text: "Pão, carne, queijo, alface e tomate; acompanha molho da casa (" + index + ")"
                    font.pixelSize: 20
                    color: "#49454f"
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Text {
                    text: "R$ " + (10 + (index % 50) * 0.5).toFixed(2).replace(".", ",")
                    font.pixelSize: 28
                    font.bold: true
                    color: "#6750a4"
                }
            }
        }
    }
}
