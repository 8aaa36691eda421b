#pragma once
// The configuration page's hold on configViewModelProvider: the load phase, the save state, and the form.

#include "core/provider_scope.h"
#include "ui/config/view_models/config_form.h"
#include "ui/config/view_models/config_view_model.h"

#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace zelbo {

// Watches the view model for as long as its page lives. The form is filled on the first loaded state
// and never again; "loading", "hasError" and "errorText" (from EntryWatcher) describe the row's read.
class ConfigWatcher : public EntryWatcher {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY viewStateChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY viewStateChanged)
    // Text of the last save failure ("" when none); shown until the next save starts.
    Q_PROPERTY(QString saveError READ saveError NOTIFY viewStateChanged)
    Q_PROPERTY(zelbo::ConfigForm* form READ form CONSTANT)

public:
    explicit ConfigWatcher(QObject* parent = nullptr);

    bool loaded() const { return _viewModel != nullptr; }
    bool isSaving() const { return _viewModel && _viewModel->state().isSaving; }
    QString saveError() const;
    ConfigForm* form() { return &_form; }

    // Reads the row again (after a failed read).
    Q_INVOKABLE void retry();
    // Checks the form and, when it passes, saves it: saveSucceeded() follows a successful save, a
    // failure shows in saveError. False when nothing was started (a required field is empty, the row
    // is not loaded, or a save is already running).
    Q_INVOKABLE bool save();

signals:
    void viewStateChanged();
    void saveSucceeded();

protected:
    Subscription subscribe(ProviderContainer& container) override;

private:
    void _take(const AsyncValue<std::shared_ptr<ConfigViewModel>>& value);
    QCoro::Task<> _save(std::shared_ptr<ConfigViewModel> viewModel, SaveConfigArguments arguments);

    ConfigForm _form;
    std::shared_ptr<ConfigViewModel> _viewModel;
    QMetaObject::Connection _stateConnection;
};

}  // namespace zelbo
