#pragma once
// The language of the customer screens: the application locale, switched by the welcome screen's
// language buttons and returned to Portuguese for the next customer.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace zelbo {

// The current language of the whole application, for QML (`Language.code`, `Language.select("en")`).
// Switching installs that language's texts application-wide, makes its locale the default and
// asks the engine to re-evaluate every text, so the open pages re-render at once. The language is
// one for the process; each engine's instance follows it. Lives on the event loop's thread.
class Language : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // "pt", "en" or "es": the key of the per-language view models.
    Q_PROPERTY(QString code READ code NOTIFY changed)
    // "pt_BR", "en_US" or "es_ES".
    Q_PROPERTY(QString localeName READ localeName NOTIFY changed)

public:
    explicit Language(QQmlEngine* engine, QObject* parent = nullptr);
    // The engine's instance (QML makes one per engine through this).
    static Language* create(QQmlEngine* engine, QJSEngine*) { return new Language(engine); }

    static constexpr const char* defaultCode = "pt";

    QString code() const;
    QString localeName() const;

    // Switches the application to the supported locale of `code` ("pt", "en", "es"); any other
    // code is refused with a log line and changes nothing.
    Q_INVOKABLE void select(const QString& code);
    // Back to Portuguese (Brazil), the kiosk's language between customers.
    Q_INVOKABLE void reset() { select(QString::fromLatin1(defaultCode)); }

    // The same for code without an engine (start-up, tests).
    static void apply(const QString& code);
    static QString current();

signals:
    void changed();

private:
    QQmlEngine* _engine;
};

}  // namespace zelbo
