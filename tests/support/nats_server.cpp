/*
 * Runs real nats-server processes on the loopback address and gives tests a plain NATS client to
 * act as the other side. A server is configured first, then started; start() learns the ports from
 * a file the server writes, and the URL and the monitoring queries depend on them. The client
 * wraps the NATS C library, turns most failures into exceptions and drives JetStream through its
 * request subjects. The cluster builds on both: it wires several servers together and uses a
 * client to find out when they are ready.
 */
#include "support/nats_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <stdexcept>

namespace zelbo::test {
namespace {

// Debian installs the server under /usr/sbin, which ordinary users often lack in PATH.
QString serverProgram()
{
    // A path given in the environment wins and is used as it stands; an empty result at the end
    // means no server was found.
    const QString fromEnvironment = qEnvironmentVariable("ZELBO_NATS_SERVER");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString inPath = QStandardPaths::findExecutable(QStringLiteral("nats-server"));
    if (!inPath.isEmpty())
        return inPath;
    return QStandardPaths::findExecutable(QStringLiteral("nats-server"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
}

int portOf(const QJsonObject& ports, const QString& key)
{
    const QJsonArray urls = ports.value(key).toArray();
    return urls.isEmpty() ? 0 : QUrl(urls.first().toString()).port();
}

}  // namespace

NatsServer::NatsServer(std::optional<QString> token) : _token(std::move(token)) {}

NatsServer::~NatsServer()
{
    if (_process && _process->state() != QProcess::NotRunning) {
        thaw();
        kill();
    }
}

int NatsServer::freePort()
{
    // Listening on port 0 lets the system choose. The probe closes on return, which leaves the
    // number for a server to bind.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("no free port on 127.0.0.1");
    return probe.serverPort();
}

void NatsServer::enableJetStream() { _jetStream = true; }

void NatsServer::joinCluster(const QString& cluster, const QString& name, int routePort, const QList<int>& otherRoutePorts)
{
    QStringList routes;
    for (const int port : otherRoutePorts)
        routes << QStringLiteral("nats://127.0.0.1:%1").arg(port);
    _clusterArgs = {QStringLiteral("--cluster_name"), cluster, QStringLiteral("--server_name"), name,
                    QStringLiteral("--cluster"), QStringLiteral("nats://127.0.0.1:%1").arg(routePort),
                    QStringLiteral("--routes"), routes.join(u',')};
}

void NatsServer::start(int port)
{
    // The port is settled once: on a later start the argument is ignored and the server returns to
    // its old address, where clients try to reconnect. With 0 on the first start, "-1" below asks
    // the server to pick one.
    if (_port == 0)
        _port = port;
    QStringList args{QStringLiteral("-a"), QStringLiteral("127.0.0.1"),
                     QStringLiteral("-p"), _port ? QString::number(_port) : QStringLiteral("-1"),
                     // Started again, the server keeps its monitoring port too: a new one from the
                     // system could be the client port just freed, which the server then cannot take.
                     QStringLiteral("-m"), _monitorPort ? QString::number(_monitorPort) : QStringLiteral("-1"),
                     QStringLiteral("--ports_file_dir"), _portsDir.path()};
    if (_token)
        args << QStringLiteral("--auth") << *_token;
    // Each start passes the same store directory, so streams kept on file are still there after a
    // restart.
    if (_jetStream)
        args << QStringLiteral("-js") << QStringLiteral("--store_dir") << _storeDir.path();
    args << _clusterArgs;
    _process = std::make_unique<QProcess>();
    _process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _process->setStandardOutputFile(QProcess::nullDevice());
    const QString program = serverProgram();
    if (program.isEmpty())
        throw std::runtime_error("nats-server not found (install it or set ZELBO_NATS_SERVER)");
    _process->start(program, args);
    if (!_process->waitForStarted(5000))
        throw std::runtime_error("nats-server did not start: " + _process->errorString().toStdString());

    // The server writes its ports file once it listens.
    const QString portsFile =
        QDir(_portsDir.path()).filePath(QStringLiteral("nats-server_%1.ports").arg(_process->processId()));
    // One deadline of ten seconds covers both waits, for the file to appear and for its content.
    // The process id in the file name keeps a file left by the previous run from being taken for
    // this one.
    QDeadlineTimer deadline(10000);
    while (!QFile::exists(portsFile)) {
        if (deadline.hasExpired() || _process->state() == QProcess::NotRunning)
            throw std::runtime_error("nats-server did not come up on 127.0.0.1");
        QThread::msleep(10);
    }
    QFile file(portsFile);
    QJsonObject ports;
    // The file may be seen before its content is complete.
    while (ports.isEmpty() && !deadline.hasExpired()) {
        if (file.open(QIODevice::ReadOnly)) {
            // Half-written JSON does not parse and yields an empty object, which sends the loop
            // round again.
            ports = QJsonDocument::fromJson(file.readAll()).object();
            file.close();
        }
        if (ports.isEmpty())
            QThread::msleep(10);
    }
    // Both ports are kept for the next start() as well as for url() and monitor().
    _port = portOf(ports, QStringLiteral("nats"));
    _monitorPort = portOf(ports, QStringLiteral("monitoring"));
    if (_port == 0)
        throw std::runtime_error("nats-server ports file unreadable");
}

void NatsServer::stop()
{
    if (!_process || _process->state() == QProcess::NotRunning)
        return;
    // Asks for an orderly shutdown first and falls back to kill() if the server is still running
    // after ten seconds.
    _process->terminate();
    if (!_process->waitForFinished(10000))
        kill();
}

void NatsServer::kill()
{
    if (!_process || _process->state() == QProcess::NotRunning)
        return;
    _process->kill();
    // Waits for the process to end, so that a start() right afterwards can bind the same ports.
    _process->waitForFinished(10000);
}

namespace {

// Whether every thread of the process has stopped (state T in /proc): the signal only asks for
// it, and a thread still running could answer one more request after kill() returned.
bool allThreadsStopped(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // No thread entries means the process is gone or unreadable, which must not count as stopped.
    if (ids.isEmpty())
        return false;
    for (const QString& id : ids) {
        QFile stat(tasks.filePath(id + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        // The state letter follows the command name, which stands in parentheses and may itself
        // contain spaces or parentheses, hence the search from the end. In "812 (nats-server) T 1"
        // the last parenthesis is at index 16 and the state at 18. A lower-case t marks a thread
        // stopped by a tracer.
        const qsizetype end = text.lastIndexOf(')');
        if (end < 0 || end + 2 >= text.size() || (text[end + 2] != 'T' && text[end + 2] != 't'))
            return false;
    }
    return true;
}

}  // namespace

// A frozen server keeps its connections open but answers nothing, unlike a killed one, whose
// sockets close. The wait lasts at most five seconds and running out of time raises no error.
void NatsServer::freeze()
{
    if (!_process)
        return;
    const qint64 pid = _process->processId();
    ::kill(static_cast<pid_t>(pid), SIGSTOP);
    const QDeadlineTimer deadline(5000);
    while (!allThreadsStopped(pid) && !deadline.hasExpired())
        QThread::msleep(1);
}

void NatsServer::thaw()
{
    if (_process)
        ::kill(static_cast<pid_t>(_process->processId()), SIGCONT);
}

// Meaningful once start() has returned, since the port is read there.
QString NatsServer::url() const { return QStringLiteral("nats://127.0.0.1:%1").arg(_port); }

QJsonObject NatsServer::monitor(const QString& endpoint) const
{
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(
        QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(_monitorPort).arg(endpoint))));
    // A local event loop makes the request synchronous; other events of the calling thread still
    // run meanwhile.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    // After a timeout or a failed request the body holds no JSON object, so callers see an empty
    // one and not an error.
    const QByteArray body = reply->isFinished() ? reply->readAll() : QByteArray();
    reply->deleteLater();
    return QJsonDocument::fromJson(body).object();
}

QStringList NatsServer::clientNames() const
{
    QStringList names;
    const QJsonArray connections = monitor(QStringLiteral("connz")).value(QStringLiteral("connections")).toArray();
    for (const QJsonValue& connection : connections)
        names << connection.toObject().value(QStringLiteral("name")).toString();
    return names;
}

bool NatsServer::waitForSubscriptions(const QString& name, int count, int timeoutMs) const
{
    return QTest::qWaitFor(
        [&] {
            const QJsonArray connections =
                monitor(QStringLiteral("connz")).value(QStringLiteral("connections")).toArray();
            for (const QJsonValue& connection : connections) {
                const QJsonObject c = connection.toObject();
                // The count must match exactly: a client with three subscriptions does not satisfy
                // a wait for two.
                if (c.value(QStringLiteral("name")).toString() == name
                    && c.value(QStringLiteral("subscriptions")).toInt() == count)
                    return true;
            }
            return false;
        },
        timeoutMs);
}

// ---- RawNatsClient ----

RawNatsClient::RawNatsClient(const QString& url, const std::optional<QString>& token)
{
    natsOptions* options = nullptr;
    natsOptions_Create(&options);
    natsOptions_SetURL(options, url.toUtf8().constData());
    if (token)
        natsOptions_SetToken(options, token->toUtf8().constData());
    // Without reconnecting, a lost server shows up as a failed call instead of being bridged
    // silently.
    natsOptions_SetAllowReconnect(options, false);
    // This name appears in clientNames() while the client is connected to that server.
    natsOptions_SetName(options, "back-office-test");
    const natsStatus status = natsConnection_Connect(&_connection, options);
    // Freed before the status check, because the destructor does not run when a constructor
    // throws.
    natsOptions_Destroy(options);
    if (status != NATS_OK)
        throw std::runtime_error(std::string("raw NATS connect failed: ") + natsStatus_GetText(status));
}

RawNatsClient::~RawNatsClient()
{
    if (_subscription)
        natsSubscription_Destroy(_subscription);
    natsConnection_Destroy(_connection);
}

void RawNatsClient::publish(const QString& subject, const QByteArray& payload)
{
    const natsStatus status = natsConnection_Publish(_connection, subject.toUtf8().constData(),
                                                     payload.constData(), static_cast<int>(payload.size()));
    if (status != NATS_OK)
        throw std::runtime_error(std::string("raw NATS publish failed: ") + natsStatus_GetText(status));
    // The flush is a round trip to the server, so the message has reached it when publish()
    // returns.
    flush();
}

void RawNatsClient::subscribe(const QString& subject)
{
    if (natsConnection_SubscribeSync(&_subscription, _connection, subject.toUtf8().constData()) != NATS_OK)
        throw std::runtime_error("raw NATS subscribe failed");
    // Once the flush returns, the server knows the subscription, and messages other clients
    // publish from then on are delivered to it.
    flush();
}

void RawNatsClient::flush()
{
    if (natsConnection_FlushTimeout(_connection, 5000) != NATS_OK)
        throw std::runtime_error("raw NATS flush failed");
}

std::optional<std::pair<QString, QByteArray>> RawNatsClient::nextMessage(std::chrono::milliseconds wait)
{
    natsMsg* message = nullptr;
    // Needs an earlier subscribe(). A timeout and any other failure both come back as nullopt.
    if (natsSubscription_NextMsg(&message, _subscription, wait.count()) != NATS_OK)
        return std::nullopt;
    // Subject and payload are copied here, as the message that owns them is destroyed next.
    std::pair<QString, QByteArray> result{
        QString::fromUtf8(natsMsg_GetSubject(message)),
        QByteArray(natsMsg_GetData(message), natsMsg_GetDataLength(message))};
    natsMsg_Destroy(message);
    return result;
}

// Sends the body to "$JS.API." plus the api text, such as "$JS.API.STREAM.INFO.ORDERS", and
// returns the parsed answer.
QJsonObject RawNatsClient::jetStream(const QString& api, const QJsonObject& body)
{
    const QByteArray request = QJsonDocument(body).toJson(QJsonDocument::Compact);
    natsMsg* reply = nullptr;
    const natsStatus status = natsConnection_Request(&reply, _connection, ("$JS.API." + api).toUtf8().constData(),
                                                     request.constData(), static_cast<int>(request.size()), 5000);
    if (status != NATS_OK)
        throw std::runtime_error("JetStream request " + api.toStdString() + " failed: " + natsStatus_GetText(status));
    const QJsonObject answer =
        QJsonDocument::fromJson(QByteArray(natsMsg_GetData(reply), natsMsg_GetDataLength(reply))).object();
    natsMsg_Destroy(reply);
    // JetStream reports a refusal inside an ordinary reply, so a successful request status alone
    // does not mean the call worked.
    if (answer.contains(QStringLiteral("error")))
        throw std::runtime_error("JetStream request " + api.toStdString() + ": "
                                 + QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString());
    return answer;
}

void RawNatsClient::createStream(const QString& name, const QStringList& subjects, int replicas)
{
    // JetStream takes durations in nanoseconds: 120'000'000'000 is two minutes, during which a
    // repeated message id is dropped as a duplicate.
    jetStream(QStringLiteral("STREAM.CREATE.") + name,
              {{QStringLiteral("name"), name},
               {QStringLiteral("subjects"), QJsonArray::fromStringList(subjects)},
               {QStringLiteral("storage"), QStringLiteral("file")},
               {QStringLiteral("retention"), QStringLiteral("limits")},
               {QStringLiteral("num_replicas"), replicas},
               {QStringLiteral("duplicate_window"), 120'000'000'000LL}});
}

qint64 RawNatsClient::streamMessages(const QString& name)
{
    // An unknown stream throws from jetStream() and so differs from an empty one, which gives 0.
    const QJsonObject info = jetStream(QStringLiteral("STREAM.INFO.") + name);
    return info.value(QStringLiteral("state")).toObject().value(QStringLiteral("messages")).toInteger();
}

NatsCluster::NatsCluster()
{
    QList<int> routePorts;
    // All route ports are chosen before any node is configured, since each node must name the
    // others. freePort() releases its port at once and may return the same number twice, so
    // repeats are skipped.
    while (routePorts.size() < size) {
        const int port = NatsServer::freePort();
        if (!routePorts.contains(port))
            routePorts << port;
    }
    for (int i = 0; i < size; ++i) {
        _nodes[i] = std::make_unique<NatsServer>();
        _nodes[i]->enableJetStream();
        QList<int> others = routePorts;
        others.removeAt(i);
        _nodes[i]->joinCluster(QStringLiteral("zelbo-store"), QStringLiteral("node-%1").arg(i + 1), routePorts[i],
                               others);
    }
}

void NatsCluster::start()
{
    for (auto& node : _nodes)
        node->start();
    // The nodes elect a JetStream leader once their routes are up; until then the API refuses, so
    // a replicated stream of its own is made (and removed) to know the cluster is ready.
    RawNatsClient probe(_nodes[0]->url(), token());
    QDeadlineTimer deadline(30000);
    std::string lastError;
    while (!deadline.hasExpired()) {
        try {
            // Asking for as many replicas as there are nodes makes this succeed only when the
            // whole cluster can take part. Each refusal is kept for the final error and tried
            // again after 200 ms, for up to 30 seconds.
            probe.createStream(QStringLiteral("ZELBO_CLUSTER_PROBE"), {QStringLiteral("zelbo.cluster.probe")}, size);
            probe.jetStream(QStringLiteral("STREAM.DELETE.ZELBO_CLUSTER_PROBE"));
            return;
        } catch (const std::runtime_error& error) {
            lastError = error.what();
        }
        QThread::msleep(200);
    }
    throw std::runtime_error("the NATS cluster did not become ready: " + lastError);
}

QString NatsCluster::urls() const
{
    QStringList urls;
    for (const auto& node : _nodes)
        urls << node->url();
    return urls.join(u',');
}

// Returns the index into _nodes, counted from 0, so "node-1" is 0; -1 means no node has that
// client port.
int NatsCluster::nodeOnPort(int port) const
{
    for (int i = 0; i < size; ++i)
        if (_nodes[i]->port() == port)
            return i;
    return -1;
}

}  // namespace zelbo::test
