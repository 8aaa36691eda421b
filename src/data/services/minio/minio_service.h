#pragma once
// Pictures from the object store: presigned URLs for image paths and the store's health check.

#include "data/services/minio/s3_client.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace zelbo {

// The object-store fields of the configuration row; the texts may be absent, the flag may not.
struct MinioSettings {
    std::optional<QString> minioEndpoint;
    std::optional<QString> minioAccessKey;
    std::optional<QString> minioSecretKey;
    std::optional<QString> minioBucket;
    bool minioUseSSL = true;
};

// The kiosk's object store: one client and one bucket. Lives on the UI thread; keep it in a
// shared_ptr so that a request in flight keeps it alive.
class MinioService : public std::enable_shared_from_this<MinioService> {
public:
    // How long a presigned picture URL stays valid.
    static constexpr int presignedUrlValiditySeconds = 3600;
    // The object whose metadata tells whether the store answers.
    static constexpr char healthCheckObject[] = "__health_check__";

    // `region` fixes the signing region; without it the server is asked once.
    MinioService(S3Endpoint endpoint, S3Credentials credentials, QString bucket,
                 std::optional<QString> region = std::nullopt);

    // Builds the service from the configuration's endpoint text, as the configuration screen
    // stores it ("https://host:9000", "host", ...). Throws ZelboException for a bad host or port.
    static std::shared_ptr<MinioService> fromEndpoint(const QString& endpoint,
                                                      const QString& accessKey,
                                                      const QString& secretKey,
                                                      const QString& bucket, bool useSSL);

    const QString& bucket() const { return _bucket; }
    S3Client& client() { return *_client; }

    // A presigned GET URL (path-style, 3600 s) for the object named by `path`, used unchanged
    // as the object name. Throws ZelboException when the region cannot be learnt.
    QCoro::Task<QString> getPresignedUrl(QString path);

    // True when the health-check object's metadata can be read; false on any failure.
    QCoro::Task<bool> objectExists();

private:
    QString _bucket;
    std::unique_ptr<S3Client> _client;
};

// The object-store service for a configuration row, or nothing (with a "MinIO not available"
// line) when there is no row or one of its texts is absent. Throws for a bad host or port.
std::shared_ptr<MinioService> createMinioService(const std::optional<MinioSettings>& settings);

// The picture URL for an image path: nothing for an absent or empty path or a missing service;
// a signing failure is logged ("Error getting presigned URL for ...") and gives nothing too.
QCoro::Task<std::optional<QString>> minioImageUrl(std::shared_ptr<MinioService> service,
                                                  std::optional<QString> path);

}  // namespace zelbo
