#pragma once
// Loads the kiosk's configuration row for the configuration page and writes the whole row back.

#include "core/provider_container.h"
#include "core/shared_qobject.h"
#include "core/timer_scheduler.h"
#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "ui/config/view_models/config_state.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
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

// Holds the ConfigState and publishes a new one on every change (stateChanged). Made at once by its
// entry, it starts reading the row itself: the state is loading, then carries the row or the read's
// failure. Lives on the event loop's thread; a read or a save still running when the view model goes
// publishes nothing.
class ConfigViewModel : public QObject {
    Q_OBJECT

public:
    // A read that failed is tried again after 200 ms, then after twice the previous pause (at most
    // 6.4 s), ten times at most; a programming error is never tried again.
    static constexpr int maxLoadRetries = 10;

    // `timers` time the pauses between reads (the container's, as for its own entries); without
    // them a failed read is not tried again.
    explicit ConfigViewModel(std::shared_ptr<db::AppDatabase> database, TimerScheduler* timers = nullptr,
                             QObject* parent = nullptr);

    const ConfigState& state() const { return _state; }
    // No more reads after a failure (the timers are going away).
    void stopRetrying();

    // Writes the row (id 1, replacing any earlier one, updated now, never synced) and reads it back.
    // True when both succeeded; false when either failed (the state then carries the failure's text
    // and the row loaded before) or when nothing was started: the row is not loaded, or a save is
    // already running (nothing changes then).
    QCoro::Task<bool> saveConfig(SaveConfigArguments arguments);

signals:
    void stateChanged();

private:
    QCoro::Task<> _load();
    // Reads the row again later when `failure` allows it and the retries are not used up.
    void _scheduleRetry(const std::exception_ptr& failure);
    void _publish(ConfigState next);

    std::shared_ptr<db::AppDatabase> _database;
    TimerScheduler* _timers;
    ConfigState _state;
    int _loadRetries = 0;
    TimerScheduler::Token _retry;
};

// The configuration page's view model, loading from the moment it is made. Dropped when the page
// closes, so every opening reads the row afresh; a retry after a failed read invalidates it.
inline const Provider<std::shared_ptr<ConfigViewModel>> configViewModelProvider{
    "configViewModelProvider",
    [](Ref& ref) {
        // Read, not watched: the page holds its own copy of the row while it is open.
        auto viewModel = makeSharedQObject<ConfigViewModel>(ref.read(appDatabaseProvider), &ref.container().timers());
        // The entry goes before the container's timers do; the view model may stay a little longer.
        ref.onDispose([held = QPointer<ConfigViewModel>(viewModel.get())]() {
            if (held)
                held->stopRetrying();
        });
        return viewModel;
    },
    Lifetime::AutoDispose};

}  // namespace zelbo
