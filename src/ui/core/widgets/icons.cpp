/*
 * Registers the bundled icon font with Qt on the first call of family(), which the constructor
 * makes, and keeps the resulting family name for the rest of the process.
 */
#include "ui/core/widgets/icons.h"

#include "core/log.h"

#include <QFontDatabase>

namespace zelbo {

Icons::Icons(QObject* parent) : QObject(parent) { (void)family(); }

QString Icons::family()
{
    static const QString registered = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        // A failed registration gives id -1, for which this list is empty.
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            log::line("⚠️  Icon font not loaded - icons will not show");
            return QStringLiteral("Material Icons");
        }
        return families.first();
    }();
    return registered;
}

}  // namespace zelbo
