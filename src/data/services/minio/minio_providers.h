#pragma once
// Container entries of the object store: the service built from the configuration row, and one
// presigned URL per image path for as long as some view shows that path.

#include "core/provider_container.h"
#include "data/database/database_providers.h"
#include "data/services/minio/minio_service.h"

#include <QString>

#include <memory>
#include <optional>

namespace zelbo {

// The object-store fields of a configuration row.
inline MinioSettings minioSettingsOf(const db::ZelboConfigData& row)
{
    return MinioSettings{row.minioEndpoint, row.minioAccessKey, row.minioSecretKey, row.minioBucket,
                         row.minioUseSSL};
}

// The object-store service, or nothing (with a "MinIO not available: ..." line) while the kiosk
// has no row or the row lacks a field. A bad host or port leaves the entry in error. Rebuilt
// whenever the configuration entry is refreshed.
inline const FutureProvider<std::shared_ptr<MinioService>> minioServiceProvider{
    "minioServiceProvider", [](Ref ref) -> QCoro::Task<std::shared_ptr<MinioService>> {
        auto configTask = ref.watchFuture(zelboConfigProvider);
        const std::optional<db::ZelboConfigData> config = co_await configTask;
        std::optional<MinioSettings> settings;
        if (config)
            settings = minioSettingsOf(*config);
        co_return createMinioService(settings);
    }};

// The picture URL of one image path (the object name, used unchanged), or nothing for an empty
// path, a missing service or a signing failure (logged). One URL per path while some view watches
// it; the next watcher after the last one left gets a freshly signed URL.
inline const ProviderFamily<FutureProvider<std::optional<QString>>, QString> minioImageUrlProvider{
    "minioImageUrlProvider",
    [](Ref ref, QString path) -> QCoro::Task<std::optional<QString>> {
        if (path.isEmpty())
            co_return std::nullopt;  // the object store is not consulted
        auto serviceTask = ref.watchFuture(minioServiceProvider);
        std::shared_ptr<MinioService> service = co_await serviceTask;
        auto urlTask = minioImageUrl(std::move(service), std::optional<QString>(path));
        co_return co_await urlTask;
    },
    Lifetime::AutoDispose};

}  // namespace zelbo
