// The yardsticks for start-up time: windows that quit after their first frame.
//   bare_window            a bare Qt Quick window (a white rectangle)
//   bare_controls_window   the kiosk's toolkit with nothing of the kiosk: a Material
//                          ApplicationWindow with a navigation stack, a label and a button
// (the same source; the second is built with BARE_CONTROLS and links Qt Quick Controls)
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#ifdef BARE_CONTROLS
#include <QQuickStyle>
#endif

#include <cstdlib>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
#ifdef BARE_CONTROLS
    QQuickStyle::setStyle(QStringLiteral("Material"));
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
ApplicationWindow {
    width: 540; height: 960; visible: true
    StackView {
        anchors.fill: parent
        initialItem: Page {
            Column { anchors.centerIn: parent; Label { text: "Bem-vindo" } Button { text: "Iniciar Pedido" } }
        }
    }
}
)");
#else
    engine.loadData(R"(
import QtQuick
Window { width: 540; height: 960; visible: true; Rectangle { anchors.fill: parent; color: "white" } }
)");
#endif
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    // Leave at once on the first frame, as the kiosk's measurement mode does.
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, []() { std::_Exit(0); }, Qt::QueuedConnection);
    return app.exec();
}
