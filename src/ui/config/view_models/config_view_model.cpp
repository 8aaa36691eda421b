/*
 * Reads the configuration row as soon as the view model is made, retries a failed read after
 * growing pauses, and saves the row on request. Both coroutines collect any exception, check that
 * the view model still exists, and only then publish a new state. Saving needs a finished,
 * successful read and excludes a second save, so the two never run at once.
 */
#include "ui/config/view_models/config_view_model.h"

#include "core/clock.h"
#include "core/log.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace zelbo {
namespace {

constexpr std::chrono::milliseconds kFirstRetryDelay{200};
constexpr std::chrono::milliseconds kLongestRetryDelay{6400};

// A programming error reads the same every time: reading again cannot mend it.
bool worthRetrying(const std::exception_ptr& failure)
{
    // An exception_ptr can only be examined by throwing it again; the first handler also takes
    // types derived from std::logic_error, such as std::invalid_argument.
    try {
        std::rethrow_exception(failure);
    } catch (const std::logic_error&) {
        return false;
    } catch (...) {
        return true;
    }
}

}  // namespace

ConfigViewModel::ConfigViewModel(std::shared_ptr<db::AppDatabase> database, TimerScheduler* timers, QObject* parent)
    : QObject(parent), _database(std::move(database)), _timers(timers)
{
    // A QCoro task starts at once and runs on when its handle is dropped, so the result can be
    // ignored.
    [[maybe_unused]] auto loading = _load();
}

void ConfigViewModel::stopRetrying()
{
    // Cancelling alone is not enough: a read still running may fail later, and the null pointer
    // keeps it from scheduling another retry.
    _timers = nullptr;
    _retry.cancel();
}

QCoro::Task<> ConfigViewModel::_load()
{
    QPointer<ConfigViewModel> self(this);
    // The coroutine's own reference keeps the database alive if the view model goes while the read
    // is suspended.
    const std::shared_ptr<db::AppDatabase> database = _database;
    std::optional<db::ZelboConfigData> row;
    std::exception_ptr failure;
    try {
        auto reading = database->getConfig();
        row = co_await reading;
    } catch (...) {
        failure = std::current_exception();
    }
    // From here on members are touched, which is allowed only while the view model exists.
    if (!self)
        co_return;
    if (failure) {
        _publish(_state.copyWith({.isLoading = false, .loadError = QString::fromStdString(log::describe(failure))}));
        _scheduleRetry(failure);
        co_return;
    }
    _loadRetries = 0;
    _publish(_state.copyWith({.isLoading = false, .loadError = std::optional<QString>(), .config = std::move(row)}));
}

void ConfigViewModel::_scheduleRetry(const std::exception_ptr& failure)
{
    if (!_timers || !worthRetrying(failure) || _loadRetries >= maxLoadRetries)
        return;
    // The count starts at 0: 200 ms, 400 ms and so on to 200 * 32 = 6400 ms at the sixth retry;
    // the last four are held at that limit.
    const auto delay = std::min(kLongestRetryDelay, kFirstRetryDelay * (1 << _loadRetries));
    ++_loadRetries;
    _retry = _timers->schedule(delay, [this]() {
        _retry.release();
        // Reading again: the page shows "loading" until the new read ends.
        _publish(_state.copyWith({.isLoading = true, .loadError = std::optional<QString>()}));
        [[maybe_unused]] auto loading = _load();
    });
}

QCoro::Task<bool> ConfigViewModel::saveConfig(SaveConfigArguments arguments)
{
    if (!_state.isLoaded() || _state.isSaving())
        co_return false;
    // Taken before the state changes, so a failed save returns to exactly this state plus the
    // error.
    const ConfigState before = _state;
    // The failure of the previous save goes as this one starts.
    _publish(_state.copyWith({.isSaving = true, .error = std::optional<QString>()}));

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
        // Reading back makes the published row the one the database holds, with the defaults it
        // filled in.
        auto reading = database->getConfig();
        stored = co_await reading;
    } catch (...) {
        failure = std::current_exception();
    }
    // The caller still learns how the save ended, though there is no state left to publish to.
    if (!self)
        co_return !failure;
    if (failure) {
        // The row loaded before stays; the failure shows until the next save starts.
        _publish(before.copyWith({.isSaving = false, .error = QString::fromStdString(log::describe(failure))}));
        co_return false;
    }
    _publish(_state.copyWith({.isSaving = false, .error = std::optional<QString>(), .config = std::move(stored)}));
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
