import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zelbo

// A page pushed on the navigation stack: the standard top bar with its back arrow over the page's
// content. `backEnabled: false` holds back navigation (arrow, Escape and the Back key) while set.
Page {
    id: page

    property string titleIcon
    property bool backEnabled: true
    property alias actions: bar.actions
    // What the back arrow is called (the operator pages are English whatever the customer chose).
    property string backName: qsTrId("backButton")

    // The window is cleared in the page colour, so the settled top page needs no background of its
    // own (a full-window rectangle is a sixth of a software-rendered frame of the menu); it has one
    // while it moves in over, or out from under, another page.
    background: Rectangle {
        color: page.Material.backgroundColor
        visible: page.StackView.status !== StackView.Active
    }

    header: TopBar {
        id: bar
        title: page.title
        titleIcon: page.titleIcon
        backEnabled: page.backEnabled
        backName: page.backName
    }
}
