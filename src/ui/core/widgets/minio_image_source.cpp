#include "ui/core/widgets/minio_image_source.h"

#include <QPointer>

namespace zelbo {
namespace {

MinioImageSource::Resolver& currentResolver()
{
    static MinioImageSource::Resolver resolver;
    return resolver;
}

}  // namespace

void MinioImageSource::setResolver(Resolver resolver)
{
    currentResolver() = std::move(resolver);
}

MinioImageSource::MinioImageSource(QObject* parent) : QObject(parent) {}

void MinioImageSource::setPath(const QString& path)
{
    if (path == _path)
        return;
    _path = path;
    const quint64 generation = ++_generation;
    Q_EMIT pathChanged();
    if (path.isEmpty()) {
        _show(Empty, {});
        return;
    }
    _show(Loading, {});
    _lookUp(path, generation);
}

QCoro::Task<> MinioImageSource::_lookUp(QString path, quint64 generation)
{
    const QPointer<MinioImageSource> self(this);
    const Resolver resolver = currentResolver();
    Status status = Unavailable;
    QUrl url;
    try {
        if (resolver) {
            if (const std::optional<QString> text = co_await resolver(path)) {
                url = QUrl(*text);
                status = url.isValid() ? Ready : Failed;
            }
        }
    } catch (...) {
        // The resolver has logged its failure: the view shows its fallback.
        status = Failed;
    }
    if (!self || self->_generation != generation)
        co_return;
    self->_show(status, url);
}

void MinioImageSource::_show(Status status, const QUrl& url)
{
    if (url != _url) {
        _url = url;
        Q_EMIT urlChanged();
    }
    if (status != _status) {
        _status = status;
        Q_EMIT statusChanged();
    }
}

}  // namespace zelbo
