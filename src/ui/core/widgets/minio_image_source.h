#pragma once
// The URL side of the object-store picture view: turns an image path into a picture URL.

#include "core/provider_scope.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace zelbo {

// Watches the container's URL entry of one image path (minioImageUrlProvider) for MinioImage and
// tells the view where the lookup stands. Views of the same path share one URL; the entry is
// released when the last view of its path goes or changes path. Lives on the UI thread.
class MinioImageSource : public EntryWatcher {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QUrl url READ url NOTIFY urlChanged)

public:
    enum Status {
        Empty,        // no path: nothing is looked up
        Loading,      // the URL is being obtained
        Ready,        // `url` holds the picture's URL
        Unavailable,  // the lookup gave nothing (no object store configured...)
        Failed,       // the lookup failed
    };
    Q_ENUM(Status)

    explicit MinioImageSource(QObject* parent = nullptr);

    const QString& path() const { return _path; }
    void setPath(const QString& path);
    Status status() const { return _status; }
    const QUrl& url() const { return _url; }

    void componentComplete() override;

signals:
    void pathChanged();
    void statusChanged();
    void urlChanged();

protected:
    Subscription subscribe(ProviderContainer& container) override;

private:
    void _refresh(ProviderContainer& container, const QString& path);
    void _show(Status status, const QUrl& url);

    QString _path;
    Status _status = Empty;
    QUrl _url;
};

}  // namespace zelbo
