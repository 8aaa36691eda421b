/*
 * Turns the command line or the environment into a PIN setting, then checks typed PINs against its
 * digest. unlock() runs verify(), which counts failures and starts the lockout, and turns the
 * verdict into a notice; message() builds its text from that notice, the count and the clock each
 * time it is read. The lock has no flag of its own: it follows from comparing _lockedUntil with
 * _clock, so a lockout that has run out stays stored until a later verify() clears it.
 */
#include "ui/shortcuts/operator_pin_gate.h"

#include "core/log.h"
#include "ui/app/navigator.h"

#include <QCryptographicHash>
#include <QFile>

namespace zelbo {
namespace {

constexpr const char* kEnvironmentName = "ZELBO_OPERATOR_PIN";
constexpr const char* kFileArgument = "--operator-pin-file=";

QByteArray digestOf(const QString& pin)
{
    return QCryptographicHash::hash(pin.toUtf8(), QCryptographicHash::Sha256);
}

// Equal digests, looking at every byte whatever the first difference.
bool sameDigest(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Differing bits are gathered with OR, so once set they stay set and the loop needs no early
    // exit.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

OperatorPinSetting fromFile(const QString& path)
{
    OperatorPinSetting setting;
    setting.source = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setting.kind = OperatorPinSetting::Kind::unreadable;
        setting.problem = file.errorString();
        return setting;
    }
    QByteArray line = file.readLine(4096);
    // Strips LF and CR alike, so "1234\r\n" and "1234" give the same digest; spaces are kept as
    // part of the PIN.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty()) {
        setting.kind = OperatorPinSetting::Kind::unreadable;
        setting.problem = QStringLiteral("the file holds no PIN");
        return setting;
    }
    setting.kind = OperatorPinSetting::Kind::pin;
    setting.digest = digestOf(QString::fromUtf8(line));
    line.fill('\0');
    return setting;
}

}  // namespace

OperatorPinSetting operatorPinSettingFrom(const QStringList& arguments, const QProcessEnvironment& environment)
{
    OperatorPinSetting setting;
    for (const QString& argument : arguments) {
        if (!argument.startsWith(QLatin1String(kFileArgument)))
            continue;
        const QString path = argument.mid(int(qstrlen(kFileArgument)));
        // An argument with an empty path is passed over and the search goes on; the first path
        // given ends it, even if its file can't be read.
        if (!path.isEmpty()) {
            setting = fromFile(path);
            break;
        }
    }
    // An unreadable file has already set the kind, so the environment can't stand in for it and
    // the pages stay shut.
    if (setting.kind == OperatorPinSetting::Kind::none) {
        const QString pin = environment.value(QLatin1String(kEnvironmentName));
        if (!pin.isEmpty()) {
            setting.kind = OperatorPinSetting::Kind::pin;
            setting.source = QLatin1String(kEnvironmentName);
            setting.digest = digestOf(pin);
        }
    }
    switch (setting.kind) {
    case OperatorPinSetting::Kind::none:
        break;
    case OperatorPinSetting::Kind::pin:
        log::line(QStringLiteral("🔑 Operator pages need the PIN from ") + setting.source);
        break;
    case OperatorPinSetting::Kind::unreadable:
        log::line(QStringLiteral("❌ Operator PIN could not be read from ") + setting.source + QStringLiteral(": ")
                  + setting.problem + QStringLiteral(" (the operator pages stay shut)"));
        break;
    }
    return setting;
}

OperatorPinGate::OperatorPinGate(OperatorPinSetting setting, SteadyClock clock, QObject* parent)
    : QObject(parent), _setting(std::move(setting)), _clock(std::move(clock))
{
    // Calling an empty std::function throws, so a missing clock is replaced before anything asks
    // for the time.
    if (!_clock)
        _clock = [] { return std::chrono::steady_clock::now(); };
    _unlockTimer.setSingleShot(true);
    connect(&_unlockTimer, &QTimer::timeout, this, &OperatorPinGate::refreshLock);
    _countdown.setInterval(std::chrono::seconds(1));
    connect(&_countdown, &QTimer::timeout, this, [this] {
        // Of the notices, just this one shows a running time, so ticks under another notice would
        // change nothing on the page.
        if (_notice == Notice::lockedOut)
            emit contentChanged();
    });
}

void OperatorPinGate::refreshLock()
{
    if (locked()) {
        _countdown.start();
    } else {
        _countdown.stop();
        // The lockout is over: its message goes.
        if (_notice == Notice::lockedOut)
            _notice = Notice::none;
    }
    emit contentChanged();
}

void OperatorPinGate::_setNotice(Notice notice)
{
    // The countdown's text changes even when the notice stays: always told.
    _notice = notice;
    emit contentChanged();
}

QString OperatorPinGate::message() const
{
    switch (_notice) {
    case Notice::none:
        break;
    case Notice::wrongPin: {
        // Read after verify() has counted the failure: the first wrong PIN gives 5 - 1 = 4 tries
        // left, the fourth gives "1 try left."
        const int left = attemptsLeft();
        return QStringLiteral("Wrong PIN. %1 %2").arg(left).arg(left == 1 ? QStringLiteral("try left.")
                                                                            : QStringLiteral("tries left."));
    }
    case Notice::lockedOut:
        return QStringLiteral("Too many wrong PINs. Try again in %1 s.").arg(secondsLeft());
    case Notice::unavailable:
        return QStringLiteral("The operator PIN setting could not be read. See the kiosk's log.");
    }
    return {};
}

void OperatorPinGate::openPrompt()
{
    if (unavailable())
        _setNotice(Notice::unavailable);
    else if (locked())
        _setNotice(Notice::lockedOut);
    else
        _setNotice(Notice::none);
}

bool OperatorPinGate::unlock(const QString& pin)
{
    // verify() may emit contentChanged through refreshLock() while the old notice still stands;
    // _setNotice() below emits again with the new one.
    const Verdict verdict = verify(pin);
    if (verdict == Verdict::accepted)
        _setNotice(Notice::none);
    else if (verdict == Verdict::unavailable)
        _setNotice(Notice::unavailable);
    else if (verdict == Verdict::locked || locked())
        _setNotice(Notice::lockedOut);
    else
        _setNotice(Notice::wrongPin);
    return verdict == Verdict::accepted;
}

QString OperatorPinGate::instruction(const QString& target) const
{
    return target == QLatin1String(Navigator::statusRoute)
               ? QStringLiteral("Enter the operator PIN to open the service status page.")
               : QStringLiteral("Enter the operator PIN to open the configuration page.");
}

bool OperatorPinGate::_lockoutOver() const
{
    // False when no lockout was ever set; the exact end instant already counts as over.
    return _lockedUntil && _clock() >= *_lockedUntil;
}

bool OperatorPinGate::locked() const
{
    return _lockedUntil && !_lockoutOver();
}

int OperatorPinGate::attemptsLeft() const
{
    if (locked())
        return 0;
    // After a lockout runs out _failures is still 5 until the next verify(), and the subtraction
    // would give 0; the full count is reported instead.
    return _lockoutOver() ? maxAttempts : maxAttempts - _failures;
}

int OperatorPinGate::secondsLeft() const
{
    if (!locked())
        return 0;
    const auto left = *_lockedUntil - _clock();
    // Rounds up, so 59.2 s shows as 60 and the last fraction of a second as 1, not 0.
    return int(std::chrono::ceil<std::chrono::seconds>(left).count());
}

OperatorPinGate::Verdict OperatorPinGate::verify(const QString& pin)
{
    if (!required())
        return Verdict::accepted;
    if (unavailable())
        return Verdict::unavailable;
    // Comes before the comparison, so tries made during a lockout are neither counted nor able to
    // prolong it.
    if (locked())
        return Verdict::locked;
    // Must precede the counting below: with the old 5 failures kept, one new mistake would start
    // another lockout at once.
    if (_lockoutOver()) {
        _lockedUntil.reset();
        _failures = 0;
    }
    if (sameDigest(digestOf(pin), _setting.digest)) {
        const bool hadFailures = _failures != 0;
        _failures = 0;
        // Without earlier failures neither the lock nor the tries left have changed, so there is
        // nothing to announce here.
        if (hadFailures)
            refreshLock();
        return Verdict::accepted;
    }
    ++_failures;
    if (_failures < maxAttempts) {
        log::line(QStringLiteral("⚠️  Wrong operator PIN (%1 of %2 tries)").arg(_failures).arg(maxAttempts));
        refreshLock();
        return Verdict::rejected;
    }
    // Set before refreshLock(), which finds the gate locked through it and starts the countdown.
    _lockedUntil = _clock() + lockout;
    _unlockTimer.start(std::chrono::duration_cast<std::chrono::milliseconds>(lockout));
    log::line(QStringLiteral("⚠️  Operator PIN prompt refused for %1 s after %2 wrong tries")
                  .arg(lockout.count())
                  .arg(maxAttempts));
    refreshLock();
    return Verdict::locked;
}

}  // namespace zelbo
