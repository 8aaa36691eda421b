#include "ui/core/widgets/image_cache_network_factory.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QStandardPaths>

namespace zelbo {
namespace {

// Answers a picture from the disk cache whenever it holds that URL, without asking the server
// again: a presigned URL names one object for its whole life, so what was stored under it stays
// right, and a picture shown again at another size needs no network at all. (Qt's own PreferCache
// still asks the server about entries it judges stale, which is all of them for fresh uploads.)
class CachedPictureNetwork : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override
    {
        if (operation != GetOperation || !cache()
            || request.attribute(QNetworkRequest::CacheLoadControlAttribute).isValid()
            || !cache()->metaData(request.url()).isValid())
            return QNetworkAccessManager::createRequest(operation, request, outgoingData);
        QNetworkRequest cached(request);
        cached.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysCache);
        return QNetworkAccessManager::createRequest(operation, cached, outgoingData);
    }
};

}  // namespace

QString ImageCacheNetworkFactory::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
        + QStringLiteral("/images");
}

ImageCacheNetworkFactory::ImageCacheNetworkFactory(QString directory, qint64 maximumBytes)
    : _directory(std::move(directory)), _maximumBytes(maximumBytes)
{
}

QNetworkAccessManager* ImageCacheNetworkFactory::create(QObject* parent)
{
    auto* network = new CachedPictureNetwork(parent);
    // One cache object per manager (a cache may not be shared between managers); the folder is
    // shared, and the cache writes each entry through a temporary file, so managers do not clash.
    auto* cache = new QNetworkDiskCache(network);
    cache->setCacheDirectory(_directory);
    cache->setMaximumCacheSize(_maximumBytes);
    network->setCache(cache);
    return network;
}

}  // namespace zelbo
