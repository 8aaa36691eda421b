// Entry of the kiosk program: the entry routine (app/kiosk_main.h) with nothing added.
#include "app/kiosk_main.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(ZelboPlugin)

int main(int argc, char* argv[])
{
    return zelbo::runKiosk(argc, argv);
}
