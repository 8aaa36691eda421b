#pragma once
// The URL side of the object-store picture view: turns an image path into a picture URL.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace zelbo {

// Looks up the URL of an image path for MinioImage and tells the view where the lookup stands.
// Lives on the UI thread. The lookup itself is a process-wide resolver that the application
// installs once it has its object-store service; until then every path counts as unavailable.
class MinioImageSource : public QObject {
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

    // Gives the URL for a path, nothing when pictures are not available, or throws.
    using Resolver = std::function<QCoro::Task<std::optional<QString>>(QString path)>;
    // Installs the resolver every view uses from now on (an empty one restores the default).
    static void setResolver(Resolver resolver);

    explicit MinioImageSource(QObject* parent = nullptr);

    const QString& path() const { return _path; }
    void setPath(const QString& path);
    Status status() const { return _status; }
    const QUrl& url() const { return _url; }

Q_SIGNALS:
    void pathChanged();
    void statusChanged();
    void urlChanged();

private:
    QCoro::Task<> _lookUp(QString path, quint64 generation);
    void _show(Status status, const QUrl& url);

    QString _path;
    Status _status = Empty;
    QUrl _url;
    quint64 _generation = 0;  // a late answer for an older path is ignored
};

}  // namespace zelbo
