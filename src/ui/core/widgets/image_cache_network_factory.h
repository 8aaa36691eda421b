#pragma once
// Network access for QML pictures with a disk cache, so a picture is downloaded once per object.

#include <QQmlNetworkAccessManagerFactory>
#include <QString>
#include <QUrl>

namespace zelbo {

// Gives every QML network access manager a disk cache in one folder, readable by its owner only.
// Install it on the engine before loading any QML; the engine does not take it over, so it must
// outlive the engine: engine.setNetworkAccessManagerFactory(&factory).
// Entries are kept under the object a URL names, not the URL itself: a presigned URL is signed
// anew for every view that asks after the last one let go, so keyed by URL nothing would ever be
// found again (every visit would download every picture, and nothing would show while the object
// store is down). Qt calls create() from its loader threads, so the factory holds nothing but its
// settings.
class ImageCacheNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    // About 200 pictures of a full menu at a few hundred kilobytes each, with room to spare.
    static constexpr qint64 defaultMaximumBytes = 200LL * 1024 * 1024;

    // The folder "images" under the user's cache location.
    static QString defaultDirectory();

    explicit ImageCacheNetworkFactory(QString directory = defaultDirectory(),
                                      qint64 maximumBytes = defaultMaximumBytes);

    QNetworkAccessManager* create(QObject* parent) override;

    // What the cache keeps a picture under: `url` without its signature (the query items
    // "X-Amz-..."), that is the endpoint, the bucket and the object's path.
    static QUrl cacheKey(QUrl url);

    const QString& directory() const { return _directory; }

private:
    const QString _directory;
    const qint64 _maximumBytes;
};

}  // namespace zelbo
