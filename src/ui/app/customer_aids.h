#pragma once
// The aids one customer turns on for themselves: audio guidance and larger text with strong
// contrast. They last until that customer's order ends.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

namespace zelbo {

// What this customer asked for, for the whole shell: the welcome page's "Áudio" and "A+" controls
// turn the aids on, the next customer (a finished order or the idle reset) finds them off. While
// either is on, everything that closes on its own waits `timeMultiplier` times as long. Lives on the
// event loop's thread.
class CustomerAids : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Speech describes every page, control and message.
    Q_PROPERTY(bool audioGuidance READ audioGuidance WRITE setAudioGuidance NOTIFY audioGuidanceChanged)
    // Text 1.5 times larger and the high-contrast colours.
    Q_PROPERTY(bool largerText READ largerText WRITE setLargerText NOTIFY largerTextChanged)
    // 1 normally, 3 while either aid is on: times that end on their own are multiplied by it.
    Q_PROPERTY(int timeMultiplier READ timeMultiplier NOTIFY timeMultiplierChanged)

public:
    static constexpr int slowerTimes = 3;

    explicit CustomerAids(QObject* parent = nullptr);
    // The engine's instance; null when that engine has not made one.
    static CustomerAids* of(QQmlEngine& engine);

    bool audioGuidance() const { return _audioGuidance; }
    void setAudioGuidance(bool on);
    bool largerText() const { return _largerText; }
    void setLargerText(bool on);
    int timeMultiplier() const { return (_audioGuidance || _largerText) ? slowerTimes : 1; }

    // The order is over (or abandoned): both aids off for whoever comes next.
    Q_INVOKABLE void endForNextCustomer();

signals:
    void audioGuidanceChanged();
    void largerTextChanged();
    void timeMultiplierChanged();

private:
    bool _audioGuidance = false;
    bool _largerText = false;
};

}  // namespace zelbo
