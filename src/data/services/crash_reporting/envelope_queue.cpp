/*
 * Treats a folder of files as a queue: sorted file names give the order, so nothing has to be
 * rebuilt after a restart. Writing an envelope adds a file and then trims from the front, while
 * pending() lists the folder afresh on each call. Reading leaves the file in place, so a caller
 * removes the path itself once it is done with it.
 */
#include "data/services/crash_reporting/envelope_queue.h"

#include "core/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

namespace zelbo {

EnvelopeQueue::EnvelopeQueue(QString directory, int maxCount, qint64 maxBytes)
    : _directory(std::move(directory)), _maxCount(maxCount), _maxBytes(maxBytes)
{
    QDir().mkpath(_directory);
}

// Zero padding makes name order equal numeric order: 000009 sorts before 000010, whereas a bare 9
// would sort after 10.
bool EnvelopeQueue::push(const QByteArray& envelope)
{
    // Names sort by creation time; the random part keeps two processes apart.
    const QString name = QStringLiteral("%1-%2-%3.envelope")
                             .arg(QDateTime::currentMSecsSinceEpoch(), 13, 10, QLatin1Char('0'))
                             .arg(_sequence++, 6, 10, QLatin1Char('0'))
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    // QSaveFile writes to a temporary file and renames it on commit(), so pending() cannot list a
    // half-written envelope.
    QSaveFile file(QDir(_directory).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(envelope) != envelope.size() || !file.commit()) {
        log::line(QStringLiteral("❌ Crash report could not be queued: ") + file.errorString());
        return false;
    }
    trim();
    return true;
}

QStringList EnvelopeQueue::pending() const
{
    QDir dir(_directory);
    QStringList paths;
    for (const QString& name : dir.entryList({QStringLiteral("*.envelope")}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

QByteArray EnvelopeQueue::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void EnvelopeQueue::remove(const QString& path)
{
    QFile::remove(path);
}

void EnvelopeQueue::trim()
{
    // The list is read once and then shortened along with the files. With a limit of 3 and 5 files
    // present, the first two go, provided the rest fit the byte limit.
    QStringList paths = pending();
    qint64 total = 0;
    for (const QString& p : paths)
        total += QFileInfo(p).size();
    int dropped = 0;
    // Keep at least the newest envelope, whatever its size.
    while (paths.size() > 1 && (paths.size() > _maxCount || total > _maxBytes)) {
        total -= QFileInfo(paths.front()).size();
        remove(paths.takeFirst());
        ++dropped;
    }
    if (dropped > 0)
        log::line(QStringLiteral("⚠️  Crash report queue full: dropped %1 oldest report(s)").arg(dropped));
}

}  // namespace zelbo
