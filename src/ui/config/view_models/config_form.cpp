/*
 * Holds the configuration page's texts between the stored row and a save. fillOnce copies the row
 * in, QML then edits the fields directly, validate marks the empty required ones, and arguments
 * gathers the values to save. Optional columns that are null become empty texts on the way in, and
 * empty texts become null on the way out.
 */
#include "ui/config/view_models/config_form.h"

namespace zelbo {
namespace {

std::optional<QString> orNothing(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

}  // namespace

ConfigForm::ConfigForm(QObject* parent) : QObject(parent) {}

void ConfigForm::fillOnce(const std::optional<db::ZelboConfigData>& row)
{
    // A second fill would overwrite what has been typed since the first.
    if (_filled)
        return;
    if (!row) {
        natsUrl = QString::fromLatin1(db::kDefaultNatsUrl);
        storeConfiguration = QStringLiteral("{}");
    } else {
        storeId = row->storeId;
        zelboId = row->zelboId;
        apiKey = row->apiKey;
        apiBaseUrl = row->apiBaseUrl;
        natsUrl = row->natsUrl;
        storeConfiguration = row->storeConfiguration;
        minioEndpoint = row->minioEndpoint.value_or(QString());
        minioAccessKey = row->minioAccessKey.value_or(QString());
        minioSecretKey = row->minioSecretKey.value_or(QString());
        minioBucket = row->minioBucket.value_or(QString());
        printerPort = row->printerPort.value_or(QString());
        // The switch has its own signal, sent only when its value differs; the texts share one
        // fieldsChanged, sent after all are assigned.
        if (minioUseSSL != row->minioUseSSL) {
            minioUseSSL = row->minioUseSSL;
            emit minioUseSSLChanged();
        }
    }
    // Set before the signals, so a handler that calls fillOnce again returns at once.
    _filled = true;
    emit fieldsChanged();
    emit filledChanged();
}

bool ConfigForm::validate()
{
    QVariantMap errors;
    const std::pair<const char*, const QString*> required[] = {
        {"storeId", &storeId}, {"zelboId", &zelboId}, {"apiKey", &apiKey},
        {"apiBaseUrl", &apiBaseUrl}, {"natsUrl", &natsUrl}, {"storeConfiguration", &storeConfiguration},
    };
    for (const auto& [name, text] : required) {
        if (text->isEmpty())
            errors.insert(QString::fromLatin1(name), QString::fromLatin1(requiredMessage));
    }
    // The map is built afresh on each call, so a field filled in since the last check loses its
    // message here.
    if (errors != _errors) {
        _errors = errors;
        emit errorsChanged();
    }
    return _errors.isEmpty();
}

SaveConfigArguments ConfigForm::arguments() const
{
    return SaveConfigArguments{
        .storeId = storeId,
        .zelboId = zelboId,
        .apiKey = apiKey,
        .apiBaseUrl = apiBaseUrl,
        .natsUrl = natsUrl,
        .storeConfiguration = storeConfiguration,
        .minioEndpoint = orNothing(minioEndpoint),
        .minioAccessKey = orNothing(minioAccessKey),
        .minioSecretKey = orNothing(minioSecretKey),
        .minioBucket = orNothing(minioBucket),
        .printerPort = orNothing(printerPort),
        .minioUseSSL = minioUseSSL,
    };
}

}  // namespace zelbo
