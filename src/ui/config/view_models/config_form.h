#pragma once
// The configuration page's form: the eleven texts as typed, the SSL switch, and the rules of filling,
// checking and collecting them. Lives as long as its page.

#include "data/database/tables/zelbo_config_table.h"
#include "ui/config/view_models/config_view_model.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zelbo {

class ConfigForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString storeId MEMBER storeId NOTIFY fieldsChanged)
    Q_PROPERTY(QString zelboId MEMBER zelboId NOTIFY fieldsChanged)
    Q_PROPERTY(QString apiKey MEMBER apiKey NOTIFY fieldsChanged)
    Q_PROPERTY(QString apiBaseUrl MEMBER apiBaseUrl NOTIFY fieldsChanged)
    Q_PROPERTY(QString natsUrl MEMBER natsUrl NOTIFY fieldsChanged)
    Q_PROPERTY(QString storeConfiguration MEMBER storeConfiguration NOTIFY fieldsChanged)
    Q_PROPERTY(QString minioEndpoint MEMBER minioEndpoint NOTIFY fieldsChanged)
    Q_PROPERTY(QString minioAccessKey MEMBER minioAccessKey NOTIFY fieldsChanged)
    Q_PROPERTY(QString minioSecretKey MEMBER minioSecretKey NOTIFY fieldsChanged)
    Q_PROPERTY(QString minioBucket MEMBER minioBucket NOTIFY fieldsChanged)
    Q_PROPERTY(QString printerPort MEMBER printerPort NOTIFY fieldsChanged)
    Q_PROPERTY(bool minioUseSSL MEMBER minioUseSSL NOTIFY minioUseSSLChanged)
    Q_PROPERTY(bool filled READ filled NOTIFY filledChanged)
    // Field name -> "This field is required", for the required fields that were empty at the last save.
    Q_PROPERTY(QVariantMap errors READ errors NOTIFY errorsChanged)

public:
    static constexpr const char* requiredMessage = "This field is required";

    explicit ConfigForm(QObject* parent = nullptr);

    bool filled() const { return _filled; }
    const QVariantMap& errors() const { return _errors; }

    // Fills the fields from the loaded row, once: later calls change nothing. Without a row, only the
    // NATS address (its default) and the store configuration ("{}") get a value; the switch stays on.
    void fillOnce(const std::optional<db::ZelboConfigData>& row);

    // Marks every empty required field; true when there is none. Blanks count as filled; nothing is
    // trimmed; the store configuration is not checked as JSON.
    Q_INVOKABLE bool validate();

    // The values as typed; an empty optional field is nothing.
    SaveConfigArguments arguments() const;

    QString storeId;
    QString zelboId;
    QString apiKey;
    QString apiBaseUrl;
    QString natsUrl;
    QString storeConfiguration;
    QString minioEndpoint;
    QString minioAccessKey;
    QString minioSecretKey;
    QString minioBucket;
    QString printerPort;
    bool minioUseSSL = true;

signals:
    void fieldsChanged();
    void minioUseSSLChanged();
    void filledChanged();
    void errorsChanged();

private:
    bool _filled = false;
    QVariantMap _errors;
};

}  // namespace zelbo
