#pragma once
// Container entry of the out-of-service flag.

#include "core/provider_container.h"
#include "core/shared_qobject.h"
#include "data/database/database_providers.h"
#include "data/services/out_of_service/out_of_service_service.h"

#include <QDir>
#include <QFileInfo>

#include <memory>
#include <optional>

namespace zelbo {

// The flag, kept beside the process's database file (in memory only for a database without one).
// Kept for the whole run: the welcome page, the status page and the back office's commands share it.
inline const Provider<std::shared_ptr<OutOfServiceService>> outOfServiceProvider{
    "outOfServiceProvider", [](Ref& ref) {
        const auto database = ref.watch(appDatabaseProvider);
        std::optional<QString> path;
        if (database && database->path())
            path = QFileInfo(*database->path()).absoluteDir().filePath(QLatin1String(OutOfServiceService::fileName));
        return makeSharedQObject<OutOfServiceService>(std::move(path));
    }};

}  // namespace zelbo
