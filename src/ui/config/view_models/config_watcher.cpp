#include "ui/config/view_models/config_watcher.h"

namespace zelbo {

ConfigWatcher::ConfigWatcher(QObject* parent) : EntryWatcher(parent) {}

QString ConfigWatcher::saveError() const
{
    if (!_viewModel)
        return {};
    return _viewModel->state().error.value_or(QString());
}

Subscription ConfigWatcher::subscribe(ProviderContainer& container)
{
    return listenAndTake(container, configViewModelProvider,
                         [this](const AsyncValue<std::shared_ptr<ConfigViewModel>>& value) { _take(value); });
}

void ConfigWatcher::_take(const AsyncValue<std::shared_ptr<ConfigViewModel>>& value)
{
    publishPhase(value);
    std::shared_ptr<ConfigViewModel> viewModel = value.hasValue() ? value.value() : nullptr;
    if (viewModel == _viewModel)
        return;
    QObject::disconnect(_stateConnection);
    _viewModel = std::move(viewModel);
    if (_viewModel) {
        _stateConnection = connect(_viewModel.get(), &ConfigViewModel::stateChanged, this,
                                   &ConfigWatcher::viewStateChanged);
        _form.fillOnce(_viewModel->state().config);
    }
    emit viewStateChanged();
}

void ConfigWatcher::retry()
{
    if (ProviderContainer* owner = container())
        owner->invalidate(configViewModelProvider);
}

bool ConfigWatcher::save()
{
    if (!_form.validate() || !_viewModel || _viewModel->state().isSaving)
        return false;
    [[maybe_unused]] auto running = _save(_viewModel, _form.arguments());
    return true;
}

QCoro::Task<> ConfigWatcher::_save(std::shared_ptr<ConfigViewModel> viewModel, SaveConfigArguments arguments)
{
    QPointer<ConfigWatcher> self(this);
    auto saving = viewModel->saveConfig(std::move(arguments));
    const bool saved = co_await saving;
    if (saved && self)
        emit self->saveSucceeded();
}

}  // namespace zelbo
