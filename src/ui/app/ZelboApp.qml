import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    title: "Zelbo Self-Service"
    width: 540
    height: 960
    visible: true
}
