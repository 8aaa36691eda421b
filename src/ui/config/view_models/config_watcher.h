#pragma once
// The configuration page's hold on configViewModelProvider: the row's read, the save state, and the form.

#include "core/provider_scope.h"
#include "ui/config/view_models/config_form.h"
#include "ui/config/view_models/config_view_model.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace zelbo {

// Watches the view model for as long as its page lives. The form is filled on the first loaded state
// and never again.
class ConfigWatcher : public EntryWatcher {
    Q_OBJECT
    QML_ELEMENT
    // Which body the page shows: the row is being read, its read failed, or the form.
    Q_PROPERTY(View view READ view NOTIFY contentChanged)
    // The text of the read's failure (the error body), "" otherwise.
    Q_PROPERTY(QString failure READ failure NOTIFY contentChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY contentChanged)
    // Text of the last save failure ("" when none); shown until the next save starts.
    Q_PROPERTY(QString saveError READ saveError NOTIFY contentChanged)
    Q_PROPERTY(zelbo::ConfigForm* form READ form CONSTANT)

public:
    enum View { Loading, Error, Data };
    Q_ENUM(View)

    explicit ConfigWatcher(QObject* parent = nullptr);

    View view() const;
    QString failure() const;
    bool isSaving() const { return _viewModel && _viewModel->state().isSaving(); }
    QString saveError() const;
    ConfigForm* form() { return &_form; }
    // The view model being watched (null before the page is complete).
    ConfigViewModel* viewModel() const { return _viewModel.get(); }

    // Reads the row again (after a failed read): a fresh view model.
    Q_INVOKABLE void retry();
    // Checks the form and, when it passes, saves it: saveSucceeded() follows a successful save, a
    // failure shows in saveError. False when nothing was started (a required field is empty, the row
    // is not loaded, or a save is already running).
    Q_INVOKABLE bool save();

signals:
    void contentChanged();
    void saveSucceeded();

protected:
    Subscription subscribe(ProviderContainer& container) override;

private:
    void _take(std::shared_ptr<ConfigViewModel> viewModel);
    void _refresh();
    QCoro::Task<> _save(std::shared_ptr<ConfigViewModel> viewModel, SaveConfigArguments arguments);

    ConfigForm _form;
    std::shared_ptr<ConfigViewModel> _viewModel;
    QMetaObject::Connection _stateConnection;
};

}  // namespace zelbo
