#include "ui/config/view_models/config_view_model.h"

#include "core/clock.h"
#include "core/log.h"

#include <QPointer>

#include <exception>

namespace zelbo {

ConfigViewModel::ConfigViewModel(std::shared_ptr<db::AppDatabase> database, ConfigState initial, QObject* parent)
    : QObject(parent), _database(std::move(database)), _state(std::move(initial))
{
}

QCoro::Task<ConfigState> ConfigViewModel::build(std::shared_ptr<db::AppDatabase> database)
{
    auto reading = database->getConfig();
    std::optional<db::ZelboConfigData> row = co_await reading;
    co_return ConfigState{.isLoading = false, .isSaving = false, .error = std::nullopt, .config = std::move(row)};
}

QCoro::Task<bool> ConfigViewModel::saveConfig(SaveConfigArguments arguments)
{
    if (_state.isSaving)
        co_return false;
    const ConfigState before = _state;
    _publish(_state.copyWith(true));

    db::ZelboConfigCompanion row;
    row.id = std::int64_t(1);
    row.storeId = arguments.storeId;
    row.zelboId = arguments.zelboId;
    row.apiKey = arguments.apiKey;
    row.apiBaseUrl = arguments.apiBaseUrl;
    row.natsUrl = arguments.natsUrl;
    row.storeConfiguration = arguments.storeConfiguration;
    row.minioEndpoint = arguments.minioEndpoint;
    row.minioAccessKey = arguments.minioAccessKey;
    row.minioSecretKey = arguments.minioSecretKey;
    row.minioBucket = arguments.minioBucket;
    row.minioUseSSL = arguments.minioUseSSL;
    row.printerPort = arguments.printerPort;
    // last_sync_at is left out: the replacing insert stores its default (NULL).
    row.updatedAt = Clock::now();

    QPointer<ConfigViewModel> self(this);
    const std::shared_ptr<db::AppDatabase> database = _database;
    std::optional<db::ZelboConfigData> stored;
    std::exception_ptr failure;
    try {
        auto writing = database->insertConfig(std::move(row));
        co_await writing;
        auto reading = database->getConfig();
        stored = co_await reading;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return !failure;
    if (failure) {
        _publish(before.copyWith(false, QString::fromStdString(log::describe(failure))));
        co_return false;
    }
    _publish(ConfigState{.isLoading = false, .isSaving = false, .error = std::nullopt, .config = std::move(stored)});
    co_return true;
}

void ConfigViewModel::_publish(ConfigState next)
{
    if (next == _state)
        return;
    _state = std::move(next);
    emit stateChanged();
}

}  // namespace zelbo
