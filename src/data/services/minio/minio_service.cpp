/*
 * Connects the kiosk's configuration to an S3 client for one bucket. `createMinioService` turns a
 * complete configuration into a service through `fromEndpoint`, and `minioImageUrl` asks that
 * service for a signed URL and turns a failure into nothing. Signing and the health probe are
 * coroutines on the client the service owns, so each holds the service alive while it waits.
 */
#include "data/services/minio/minio_service.h"

#include "core/log.h"

namespace zelbo {

MinioService::MinioService(S3Endpoint endpoint, S3Credentials credentials, QString bucket,
                           std::optional<QString> region)
    : _bucket(std::move(bucket)),
      _client(std::make_unique<S3Client>(std::move(endpoint), std::move(credentials),
                                         std::move(region)))
{
}

std::shared_ptr<MinioService> MinioService::fromEndpoint(const QString& endpoint,
                                                         const QString& accessKey,
                                                         const QString& secretKey,
                                                         const QString& bucket, bool useSSL)
{
    const ParsedEndpoint parsed = parseEndpoint(endpoint);
    // Only host and port are used from the parsed text; `useSSL` is passed on separately. No
    // region is given, so the client looks it up when first needed.
    return std::make_shared<MinioService>(S3Endpoint(parsed.host, parsed.port, useSSL),
                                          S3Credentials{accessKey, secretKey}, bucket);
}

QCoro::Task<QString> MinioService::getPresignedUrl(QString path)
{
    // lock() gives null rather than throwing when no shared_ptr owns the service; the caller must
    // then keep it alive until the task ends.
    const auto keepAlive = weak_from_this().lock();
    auto presign = _client->presignedGetObject(_bucket, path, presignedUrlValiditySeconds);
    co_return co_await presign;
}

QCoro::Task<bool> MinioService::objectExists()
{
    const auto keepAlive = weak_from_this().lock();
    try {
        // statObject throws for a status outside 200 to 299, so a server that answers 404 for this
        // object also gives false.
        auto stat = _client->statObject(_bucket, QString::fromLatin1(healthCheckObject));
        co_await stat;
        co_return true;
    } catch (...) {
        co_return false;
    }
}

std::shared_ptr<MinioService> createMinioService(const std::optional<MinioSettings>& settings)
{
    if (!settings) {
        log::line("MinIO not available: Zelbo not configured");
        return nullptr;
    }
    // Only absence counts: an empty text is passed on as it is.
    if (!settings->minioEndpoint || !settings->minioAccessKey || !settings->minioSecretKey
        || !settings->minioBucket) {
        log::line("MinIO not available: Missing configuration");
        return nullptr;
    }
    return MinioService::fromEndpoint(*settings->minioEndpoint, *settings->minioAccessKey,
                                      *settings->minioSecretKey, *settings->minioBucket,
                                      settings->minioUseSSL);
}

QCoro::Task<std::optional<QString>> minioImageUrl(std::shared_ptr<MinioService> service,
                                                  std::optional<QString> path)
{
    if (!path || path->isEmpty() || !service)
        co_return std::nullopt;
    try {
        auto presign = service->getPresignedUrl(*path);
        // Awaited inside the try: a failure in the task is thrown at the await, not at the call.
        co_return co_await presign;
    } catch (const std::exception& error) {
        log::line(QStringLiteral("Error getting presigned URL for ") + *path + QStringLiteral(": ")
                  + QString::fromStdString(log::describe(error)));
        co_return std::nullopt;
    }
}

}  // namespace zelbo
