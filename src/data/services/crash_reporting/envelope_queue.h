#pragma once
// Envelopes waiting to be sent, one file each in a folder, so that they survive restarts and outages.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zelbo {

// A bounded first-in first-out queue of envelope files; when full, the oldest envelopes go first.
// Used from one thread at a time.
class EnvelopeQueue {
public:
    EnvelopeQueue(QString directory, int maxCount, qint64 maxBytes);

    // Stores an envelope (atomically written); false when it could not be written.
    bool push(const QByteArray& envelope);
    // Paths of the queued envelopes, oldest first.
    QStringList pending() const;
    // The bytes of one queued envelope (empty when it vanished).
    static QByteArray read(const QString& path);
    static void remove(const QString& path);

    const QString& directory() const { return _directory; }

private:
    void trim();

    QString _directory;
    int _maxCount;
    qint64 _maxBytes;
    quint32 _sequence = 0;
};

}  // namespace zelbo
