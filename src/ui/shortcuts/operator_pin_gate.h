#pragma once
// The operator PIN: an installation setting that, when given, guards the configuration and status
// pages. A wrong PIN opens nothing; after five wrong tries in a row the prompt is refused for a minute.

#include "core/provider_container.h"
#include "core/shared_qobject.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zelbo {

// What the installation says about the PIN. The PIN itself is kept only as its SHA-256 digest.
struct OperatorPinSetting {
    enum class Kind {
        none,        // no PIN: the pages open at once
        pin,         // a PIN is required
        unreadable,  // a PIN was asked for but could not be read: the pages stay shut
    };
    Kind kind = Kind::none;
    QByteArray digest;
    // Where it came from ("ZELBO_OPERATOR_PIN" or the file's path) and, when unreadable, why.
    QString source;
    QString problem;
};

// Reads ZELBO_OPERATOR_PIN from the environment; "--operator-pin-file=PATH" in the arguments wins
// over it (the first such argument counts) and names a file whose first line is the PIN, so that the
// PIN never shows in the process list. An empty value counts as absent; an empty or unreadable file
// keeps the pages shut. Logs where the PIN came from, never the PIN.
OperatorPinSetting operatorPinSettingFrom(const QStringList& arguments,
                                          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// Checks PINs typed on the PIN page and says what the page shows under the field. Lives for the
// whole run, so wrong tries count across pages.
class OperatorPinGate : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Obtained from the keyboard shortcut handler")
    Q_PROPERTY(bool required READ required CONSTANT)
    // The PIN setting could not be read: no PIN opens the pages.
    Q_PROPERTY(bool unavailable READ unavailable CONSTANT)
    Q_PROPERTY(bool locked READ locked NOTIFY contentChanged)
    Q_PROPERTY(int attemptsLeft READ attemptsLeft NOTIFY contentChanged)
    // The line under the PIN field: the outcome of the last try ("Wrong PIN. 4 tries left."), the
    // lockout with its countdown in seconds, or why no PIN can open the pages; empty otherwise.
    Q_PROPERTY(QString message READ message NOTIFY contentChanged)

public:
    using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int maxAttempts = 5;
    static constexpr std::chrono::seconds lockout{60};

    enum class Verdict { accepted, rejected, locked, unavailable };
    Q_ENUM(Verdict)

    // `clock` replaces the steady clock in tests.
    explicit OperatorPinGate(OperatorPinSetting setting, SteadyClock clock = {}, QObject* parent = nullptr);

    bool required() const { return _setting.kind != OperatorPinSetting::Kind::none; }
    bool unavailable() const { return _setting.kind == OperatorPinSetting::Kind::unreadable; }
    bool locked() const;
    int attemptsLeft() const;
    // Whole seconds until the prompt is accepted again (0 when it is not refused).
    int secondsLeft() const;
    QString message() const;

    // Compares in constant time. While the prompt is refused even the right PIN is refused; the fifth
    // wrong PIN in a row refuses it for a minute (and answers locked).
    Verdict verify(const QString& pin);

    // A PIN page opened: its message starts as the gate's state says (the lockout or an unreadable
    // setting), empty otherwise.
    Q_INVOKABLE void openPrompt();
    // verify() for the PIN page: true when the PIN opens the page; otherwise the message says why not.
    Q_INVOKABLE bool unlock(const QString& pin);
    // The line above the PIN field for the page it guards ("config" or "status").
    Q_INVOKABLE QString instruction(const QString& target) const;

    // Looks at the lock again and tells the page: after every try, and when the lockout runs out
    // (the gate's own timer calls it then).
    void refreshLock();

signals:
    // The lock, the tries left or the message changed (the message counts down once a second).
    void contentChanged();

private:
    // What the message says.
    enum class Notice { none, wrongPin, lockedOut, unavailable };

    // A lockout that has run out: the count of wrong tries starts again.
    bool _lockoutOver() const;
    void _setNotice(Notice notice);

    OperatorPinSetting _setting;
    SteadyClock _clock;
    int _failures = 0;
    std::optional<std::chrono::steady_clock::time_point> _lockedUntil;
    // Tells the page when a lockout ends.
    QTimer _unlockTimer;
    // Once a second while locked out: the countdown of the message.
    QTimer _countdown;
    Notice _notice = Notice::none;
};

// The process's one gate, from the environment and the command line.
inline const Provider<std::shared_ptr<OperatorPinGate>> operatorPinGateProvider{
    "operatorPinGateProvider", [](Ref&) {
        return makeSharedQObject<OperatorPinGate>(operatorPinSettingFrom(QCoreApplication::arguments().mid(1)));
    }};

}  // namespace zelbo
