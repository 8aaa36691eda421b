#include "ui/core/widgets/minio_image_source.h"

#include "data/services/minio/minio_providers.h"

namespace zelbo {

MinioImageSource::MinioImageSource(QObject* parent) : EntryWatcher(parent) {}

void MinioImageSource::setPath(const QString& path)
{
    if (path == _path)
        return;
    _path = path;
    Q_EMIT pathChanged();
    // Until the entry answers, a path means loading: the view never flashes its fallback first.
    _show(path.isEmpty() ? Empty : Loading, {});
    resubscribe();
}

void MinioImageSource::componentComplete()
{
    EntryWatcher::componentComplete();
    if (!container() && !_path.isEmpty())
        _show(Unavailable, {});  // no container, no object store: the caller's fallback
}

Subscription MinioImageSource::subscribe(ProviderContainer& container)
{
    if (_path.isEmpty()) {
        _show(Empty, {});
        return {};
    }
    const QString path = _path;
    auto subscription = container.listen(minioImageUrlProvider(path), [this, path]() {
        // The entry may notify from inside its own computation (a URL signed without waiting),
        // where reading it back is not allowed: look at it on the next turn of the loop.
        QMetaObject::invokeMethod(
            this,
            [this, path]() {
                if (path == _path && this->container())
                    _refresh(*this->container(), path);
            },
            Qt::QueuedConnection);
    });
    _refresh(container, path);
    return subscription;
}

void MinioImageSource::_refresh(ProviderContainer& container, const QString& path)
{
    const AsyncValue<std::optional<QString>> value = container.read(minioImageUrlProvider(path));
    if (value.isLoading()) {
        _show(Loading, {});
    } else if (value.hasError()) {
        _show(Failed, {});
    } else if (!value.value()) {
        _show(Unavailable, {});
    } else {
        const QUrl url(*value.value());
        _show(url.isValid() ? Ready : Failed, url.isValid() ? url : QUrl());
    }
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
