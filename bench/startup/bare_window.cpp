// The yardstick for start-up time: a bare Qt Quick window that quits after its first frame.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdlib>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
Window { width: 540; height: 960; visible: true; Rectangle { anchors.fill: parent; color: "white" } }
)");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    // Leave at once on the first frame, as the kiosk's measurement mode does.
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, []() { std::_Exit(0); }, Qt::QueuedConnection);
    return app.exec();
}
