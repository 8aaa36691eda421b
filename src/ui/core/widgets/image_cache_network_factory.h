#pragma once
// Network access for QML pictures with a disk cache, so a picture is downloaded once per URL.

#include <QQmlNetworkAccessManagerFactory>
#include <QString>

namespace zelbo {

// Gives every QML network access manager a disk cache in one folder. Install it on the engine
// before loading any QML: engine.setNetworkAccessManagerFactory(new ImageCacheNetworkFactory()).
// Qt calls create() from its loader threads, so the factory holds nothing but its settings.
class ImageCacheNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    // About 200 pictures of a full menu at a few hundred kilobytes each, with room to spare.
    static constexpr qint64 defaultMaximumBytes = 200LL * 1024 * 1024;

    // The folder "images" under the user's cache location.
    static QString defaultDirectory();

    explicit ImageCacheNetworkFactory(QString directory = defaultDirectory(),
                                      qint64 maximumBytes = defaultMaximumBytes);

    QNetworkAccessManager* create(QObject* parent) override;

    const QString& directory() const { return _directory; }

private:
    const QString _directory;
    const qint64 _maximumBytes;
};

}  // namespace zelbo
