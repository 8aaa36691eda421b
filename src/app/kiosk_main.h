#pragma once
// The kiosk's entry routine: brings the services up in a fixed order, shows the shell and runs the
// event loop until the program ends. The kiosk program is this routine alone; development tools run
// the same routine with a hook of their own (tools/soak drives the screens with it).

#include <QQmlApplicationEngine>

#include <functional>

namespace zelbo {

struct KioskHooks {
    // Called once the shell is loaded and its window instrumented, before the event loop runs.
    std::function<void(QQmlApplicationEngine&)> shellLoaded;
};

// Returns the program's exit status. The executable that calls it imports the QML plugin.
int runKiosk(int argc, char* argv[], const KioskHooks& hooks = {});

// The scene graph's settings of the kiosk, before the application object is made (runKiosk applies
// them; benchmarks of the screens do too). Qt Quick packs small pictures into atlas textures of up
// to 2048 x 2048 (16 MiB each); pages of 1024 x 1024 hold a screenful of product pictures for a
// quarter of that. Settings already in the environment are kept.
void applySceneGraphDefaults();

}  // namespace zelbo
