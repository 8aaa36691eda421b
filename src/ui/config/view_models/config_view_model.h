#pragma once
// Loads the kiosk's configuration row for the configuration page and writes the whole row back.

#include "core/provider_container.h"
#include "core/shared_qobject.h"
#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "ui/config/view_models/config_state.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zelbo {

// Everything the page saves, by name. Optional texts that are nothing are stored as NULL.
struct SaveConfigArguments {
    QString storeId;
    QString zelboId;
    QString apiKey;
    QString apiBaseUrl;
    QString natsUrl;
    QString storeConfiguration;
    std::optional<QString> minioEndpoint;
    std::optional<QString> minioAccessKey;
    std::optional<QString> minioSecretKey;
    std::optional<QString> minioBucket;
    std::optional<QString> printerPort;
    bool minioUseSSL = true;

    bool operator==(const SaveConfigArguments&) const = default;
};

// Holds the loaded ConfigState and publishes a new one on every change (stateChanged). Made by its
// entry once the row has been read; lives on the event loop's thread. A save still running when the
// view model goes publishes nothing.
class ConfigViewModel : public QObject {
    Q_OBJECT

public:
    ConfigViewModel(std::shared_ptr<db::AppDatabase> database, ConfigState initial, QObject* parent = nullptr);

    // Reads the row: the state a freshly opened page starts from. A failure reaches the caller.
    static QCoro::Task<ConfigState> build(std::shared_ptr<db::AppDatabase> database);

    const ConfigState& state() const { return _state; }

    // Writes the row (id 1, replacing any earlier one, updated now, never synced) and reads it back.
    // True when both succeeded; false when either failed (the state then carries the failure's text
    // and the row loaded before) or when a save is already running (nothing changes then).
    QCoro::Task<bool> saveConfig(SaveConfigArguments arguments);

signals:
    void stateChanged();

private:
    void _publish(ConfigState next);

    std::shared_ptr<db::AppDatabase> _database;
    ConfigState _state;
};

// The configuration page's view model: loading while the row is read, then the view model (or the
// read's failure). Dropped when the page closes, so every opening reads the row afresh.
inline const FutureProvider<std::shared_ptr<ConfigViewModel>> configViewModelProvider{
    "configViewModelProvider",
    [](Ref ref) -> QCoro::Task<std::shared_ptr<ConfigViewModel>> {
        // Read, not watched: the page holds its own copy of the row while it is open.
        auto database = ref.read(appDatabaseProvider);
        auto loading = ConfigViewModel::build(database);
        ConfigState initial = co_await loading;
        co_return std::shared_ptr<ConfigViewModel>(new ConfigViewModel(std::move(database), std::move(initial)),
                                                   DeleteLater{});
    },
    Lifetime::AutoDispose};

}  // namespace zelbo
