import QtQuick
import QtQuick.Controls
import Zelbo

// The menu: categories beside the grid of products.
ZelboPage {
    id: page
    objectName: "productListScreen"
    title: qsTrId("categoriesTitle")
    titleIcon: Icons.category

    CartFabWrapper {
        anchors.fill: parent
    }
}
