#include "ui/core/widgets/image_cache_network_factory.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QStandardPaths>

namespace zelbo {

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
    auto* network = new QNetworkAccessManager(parent);
    // One cache object per manager (a cache may not be shared between managers); the folder is
    // shared, and the cache writes each entry through a temporary file, so managers do not clash.
    auto* cache = new QNetworkDiskCache(network);
    cache->setCacheDirectory(_directory);
    cache->setMaximumCacheSize(_maximumBytes);
    network->setCache(cache);
    return network;
}

}  // namespace zelbo
