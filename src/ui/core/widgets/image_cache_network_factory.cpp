#include "ui/core/widgets/image_cache_network_factory.h"

#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QStandardPaths>
#include <QStringList>

namespace zelbo {
namespace {

// A disk cache that files every entry under ImageCacheNetworkFactory::cacheKey of its URL.
class ObjectKeyedDiskCache : public QNetworkDiskCache {
public:
    using QNetworkDiskCache::QNetworkDiskCache;

    QNetworkCacheMetaData metaData(const QUrl& url) override
    {
        return QNetworkDiskCache::metaData(ImageCacheNetworkFactory::cacheKey(url));
    }
    QIODevice* data(const QUrl& url) override { return QNetworkDiskCache::data(ImageCacheNetworkFactory::cacheKey(url)); }
    bool remove(const QUrl& url) override { return QNetworkDiskCache::remove(ImageCacheNetworkFactory::cacheKey(url)); }
    void updateMetaData(const QNetworkCacheMetaData& metaData) override
    {
        QNetworkDiskCache::updateMetaData(keyed(metaData));
    }
    QIODevice* prepare(const QNetworkCacheMetaData& metaData) override
    {
        // Stored without the signature, the entry holds no access key id either.
        return QNetworkDiskCache::prepare(keyed(metaData));
    }

private:
    static QNetworkCacheMetaData keyed(QNetworkCacheMetaData metaData)
    {
        metaData.setUrl(ImageCacheNetworkFactory::cacheKey(metaData.url()));
        return metaData;
    }
};

// Answers a picture from the disk cache whenever it holds that object, without asking the server
// again: an object's path names one picture (the back office uploads a changed picture under a new
// path), so what was stored under it stays right, and a picture shown again at another size needs
// no network at all. (Qt's own PreferCache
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

QUrl ImageCacheNetworkFactory::cacheKey(QUrl url)
{
    if (!url.hasQuery())
        return url;
    // Filtered as written, so that whatever else the query holds keeps its exact encoding.
    QStringList kept;
    for (const QString& item : url.query(QUrl::FullyEncoded).split(u'&', Qt::SkipEmptyParts)) {
        if (!item.startsWith(QLatin1String("X-Amz-"), Qt::CaseInsensitive))
            kept.append(item);
    }
    url.setQuery(kept.isEmpty() ? QString() : kept.join(u'&'), QUrl::StrictMode);
    return url;
}

QNetworkAccessManager* ImageCacheNetworkFactory::create(QObject* parent)
{
    auto* network = new CachedPictureNetwork(parent);
    // Pictures of the shop and, in entries an older version wrote, presigned URLs with the
    // access key id: owner only.
    platform::makeOwnerOnlyFolder(_directory.toStdString());
    // One cache object per manager (a cache may not be shared between managers); the folder is
    // shared, and the cache writes each entry through a temporary file, so managers do not clash.
    auto* cache = new ObjectKeyedDiskCache(network);
    cache->setCacheDirectory(_directory);
    cache->setMaximumCacheSize(_maximumBytes);
    network->setCache(cache);
    return network;
}

}  // namespace zelbo
