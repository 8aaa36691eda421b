/*
 * Follows the current ConfigViewModel for a QML page and turns its state into the properties the
 * page binds to. The provider hands a view model to _take, which moves the state connection over
 * to it; every state change then runs _refresh, which offers the loaded row to the form and
 * announces contentChanged. retry and save carry the page's requests back the other way.
 */
#include "ui/config/view_models/config_watcher.h"

#include <QPointer>

namespace zelbo {

ConfigWatcher::ConfigWatcher(QObject* parent) : EntryWatcher(parent) {}

ConfigWatcher::View ConfigWatcher::view() const
{
    if (!_viewModel || _viewModel->state().isLoading())
        return Loading;
    return _viewModel->state().loadError() ? Error : Data;
}

QString ConfigWatcher::failure() const
{
    if (!_viewModel)
        return {};
    return _viewModel->state().loadError().value_or(QString());
}

QString ConfigWatcher::saveError() const
{
    if (!_viewModel)
        return {};
    return _viewModel->state().error().value_or(QString());
}

Subscription ConfigWatcher::subscribe(ProviderContainer& container)
{
    return listenAndTake(container, configViewModelProvider,
                         [this](std::shared_ptr<ConfigViewModel> viewModel) { _take(std::move(viewModel)); });
}

void ConfigWatcher::_take(std::shared_ptr<ConfigViewModel> viewModel)
{
    if (viewModel == _viewModel)
        return;
    // A save still running can keep the old view model alive after the swap, so without this its
    // state changes would go on reaching _refresh.
    QObject::disconnect(_stateConnection);
    _viewModel = std::move(viewModel);
    if (_viewModel)
        _stateConnection = connect(_viewModel.get(), &ConfigViewModel::stateChanged, this, &ConfigWatcher::_refresh);
    _refresh();
}

void ConfigWatcher::_refresh()
{
    if (_viewModel && _viewModel->state().isLoaded())
        _form.fillOnce(_viewModel->state().config());
    emit contentChanged();
}

void ConfigWatcher::retry()
{
    if (ProviderContainer* owner = container())
        owner->invalidate(configViewModelProvider);
}

bool ConfigWatcher::save()
{
    if (!_form.validate() || !_viewModel || !_viewModel->state().isLoaded() || _viewModel->state().isSaving())
        return false;
    [[maybe_unused]] auto running = _save(_viewModel, _form.arguments());
    return true;
}

QCoro::Task<> ConfigWatcher::_save(std::shared_ptr<ConfigViewModel> viewModel, SaveConfigArguments arguments)
{
    // This object may be destroyed while the save is awaited. The coroutine's own shared_ptr keeps
    // the view model alive, and the QPointer turns null when there is nobody left to emit from.
    QPointer<ConfigWatcher> self(this);
    auto saving = viewModel->saveConfig(std::move(arguments));
    const bool saved = co_await saving;
    if (saved && self)
        emit self->saveSucceeded();
}

}  // namespace zelbo
