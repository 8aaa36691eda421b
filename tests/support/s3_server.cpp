/*
 * Runs the Node script tools/s3-server/server.js as a child process and steers it over HTTP.
 * start() writes the seed contents and a JSON manifest into the temporary folder, launches the
 * script on them and reads the port from its first line of output; endpoint() and injectFault()
 * build on that port, so they need a successful start(). Failures are not thrown: start() leaves a
 * text in _error and returns false. The folder belongs to the object, so the seed files and the
 * store outlive stop() and go with the fixture.
 */
#include "support/s3_server.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

namespace zelbo::test {

S3Server::S3Server(Options options) : _options(std::move(options)) {}

S3Server::~S3Server()
{
    stop();
}

QString S3Server::endpoint() const
{
    return QStringLiteral("127.0.0.1:%1").arg(_port);
}

bool S3Server::start()
{
    const QString toolDir = QStringLiteral(ZELBO_SOURCE_DIR "/tools/s3-server");
    // Checked first so that a checkout without installed dependencies gets an instruction instead
    // of a Node error.
    if (!QFileInfo::exists(toolDir + QStringLiteral("/node_modules"))) {
        _error = QStringLiteral("tools/s3-server/node_modules is missing: run scripts/install-deps.sh");
        return false;
    }
    if (!_dir.isValid()) {
        _error = QStringLiteral("no temporary folder");
        return false;
    }
    QJsonArray manifest;
    // The files are named by index, seed-0, seed-1 and so on, so a key may hold slashes or repeat
    // in another bucket without a clash on disk. Each one is closed at the end of its pass, before
    // the server starts.
    for (qsizetype i = 0; i < _options.objects.size(); ++i) {
        const QString file = _dir.filePath(QStringLiteral("seed-%1").arg(i));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(_options.objects[i].content) < 0) {
            _error = QStringLiteral("cannot write ") + file;
            return false;
        }
        const QString bucket = _options.objects[i].bucket.isEmpty() ? _options.bucket
                                                                    : _options.objects[i].bucket;
        manifest.append(QJsonObject{{QStringLiteral("bucket"), bucket},
                                    {QStringLiteral("key"), _options.objects[i].key},
                                    {QStringLiteral("file"), file}});
    }
    // These entries point straight at the caller's files, which are not copied and so must exist
    // while the server reads them.
    for (const Options::File& file : _options.files) {
        QJsonObject entry{{QStringLiteral("bucket"), _options.bucket},
                          {QStringLiteral("key"), file.key},
                          {QStringLiteral("file"), file.path}};
        if (!file.contentType.isEmpty())
            entry.insert(QStringLiteral("contentType"), file.contentType);
        manifest.append(entry);
    }
    const QString manifestFile = _dir.filePath(QStringLiteral("seed.json"));
    QFile manifestOut(manifestFile);
    if (!manifestOut.open(QIODevice::WriteOnly)) {
        _error = QStringLiteral("cannot write the seed manifest");
        return false;
    }
    manifestOut.write(QJsonDocument(manifest).toJson());
    manifestOut.close();

    QDir(_dir.path()).mkpath(QStringLiteral("store"));
    _process = std::make_unique<QProcess>();
    // Standard error stays apart, so a warning cannot be taken for the port line and can be quoted
    // when no port arrives.
    _process->setProcessChannelMode(QProcess::SeparateChannels);
    _process->setWorkingDirectory(toolDir);
    _process->start(QStringLiteral("node"),
                    {toolDir + QStringLiteral("/server.js"), QStringLiteral("--bucket"),
                     _options.bucket, QStringLiteral("--access-key"), _options.accessKey,
                     QStringLiteral("--secret-key"), _options.secretKey,
                     QStringLiteral("--directory"), _dir.filePath(QStringLiteral("store")),
                     QStringLiteral("--seed"), manifestFile, QStringLiteral("--faults")});
    if (!_process->waitForStarted(10000)) {
        _error = QStringLiteral("node did not start: ") + _process->errorString();
        return false;
    }
    // The first line of output is the port, written once the server listens.
    while (!_process->canReadLine()) {
        // Output may come in pieces, so the loop goes on until a whole line is there; the 15
        // seconds apply to each wait, not to the total.
        if (!_process->waitForReadyRead(15000)) {
            _error = QStringLiteral("the S3 server did not report a port: ")
                + QString::fromUtf8(_process->readAllStandardError());
            // stop() destroys the process object, so its error output has to be read before this.
            stop();
            return false;
        }
    }
    bool ok = false;
    _port = _process->readLine().trimmed().toInt(&ok);
    if (!ok || _port <= 0) {
        _error = QStringLiteral("unexpected S3 server output");
        stop();
        return false;
    }
    return true;
}

void S3Server::stop()
{
    if (!_process)
        return;
    // A polite end gets five seconds before the process is killed.
    if (_process->state() != QProcess::NotRunning) {
        _process->terminate();
        if (!_process->waitForFinished(5000)) {
            _process->kill();
            _process->waitForFinished(5000);
        }
    }
    _process.reset();
}

void S3Server::injectFault(int status, int count, const QString& match, const QString& body)
{
    QNetworkAccessManager network;
    QUrl url(QStringLiteral("http://%1/__faults__").arg(endpoint()));
    QUrlQuery query;
    // Zero counts as a fault here; only a negative status sends the bare address without a query,
    // the request that clears the faults.
    if (status >= 0) {
        query.addQueryItem(QStringLiteral("status"), QString::number(status));
        query.addQueryItem(QStringLiteral("count"), QString::number(count));
        query.addQueryItem(QStringLiteral("match"), match);
        // Encoded beforehand because QUrlQuery leaves a plus sign as it is: "a+b" travels as
        // "a%2Bb".
        if (!body.isEmpty())
            query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(body)));
    }
    url.setQuery(query);
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
    // Blocks until the server has replied, so the caller's next request already meets the change.
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace zelbo::test
