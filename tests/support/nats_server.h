#pragma once
// Test fixtures for NATS: a real nats-server on 127.0.0.1 that a test can start, stop, kill,
// freeze and restart on the same port, and a plain client for the other side of the wire.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <nats/nats.h>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace zelbo::test {

// One nats-server process with token authentication; the port stays the same across restarts.
class NatsServer {
public:
    explicit NatsServer(std::optional<QString> token = QStringLiteral("kiosk-test-token"));
    ~NatsServer();
    NatsServer(const NatsServer&) = delete;
    NatsServer& operator=(const NatsServer&) = delete;

    // A port on 127.0.0.1 that nothing listens on at the moment.
    static int freePort();

    // Runs the server with JetStream from the next start on, its store in a temporary folder that
    // is kept across restarts (and kills) of this server.
    void enableJetStream();
    // Makes the server, from the next start on, the node `name` of the cluster `cluster`: it takes
    // routes on `routePort` of 127.0.0.1 and asks for the routes of the other nodes.
    void joinCluster(const QString& cluster, const QString& name, int routePort, const QList<int>& otherRoutePorts);

    // Starts the server (on the earlier port, or on `port` when given before the first start)
    // and returns once it accepts clients. Throws std::runtime_error when it does not come up.
    void start(int port = 0);
    // Ends it gracefully (SIGTERM) and waits.
    void stop();
    // Ends it at once (SIGKILL) and waits.
    void kill();
    // SIGSTOP / SIGCONT: the sockets stay open but nothing answers.
    void freeze();
    void thaw();

    int port() const { return _port; }
    QString url() const;
    const std::optional<QString>& token() const { return _token; }
    // A report of the server's monitoring endpoint ("connz", "varz"); the server must run.
    QJsonObject monitor(const QString& endpoint) const;
    // The names of the clients connected right now.
    QStringList clientNames() const;
    // Waits until the client named `name` holds `count` subscriptions on the server: until then a
    // message published by another client may reach nobody.
    bool waitForSubscriptions(const QString& name, int count, int timeoutMs = 5000) const;

private:
    std::optional<QString> _token;
    QTemporaryDir _portsDir;
    QTemporaryDir _storeDir;
    bool _jetStream = false;
    QStringList _clusterArgs;
    std::unique_ptr<QProcess> _process;
    int _port = 0;
    int _monitorPort = 0;
};

// Three nats-server nodes on 127.0.0.1 forming one cluster, each with JetStream: a store's
// messaging as it runs when a server may be lost.
class NatsCluster {
public:
    static constexpr int size = 3;

    NatsCluster();
    // Starts every node and returns once JetStream answers for the cluster as a whole (a stream
    // can be created). Throws std::runtime_error when it does not come up.
    void start();

    NatsServer& node(int index) { return *_nodes[index]; }
    // Every node's URL, separated by commas: what a kiosk of the store is given.
    QString urls() const;
    // The node that listens for clients on `port`, or -1.
    int nodeOnPort(int port) const;
    const std::optional<QString>& token() const { return _nodes[0]->token(); }

private:
    std::unique_ptr<NatsServer> _nodes[size];
};

// A plain synchronous client, the back office's side of the wire in tests.
class RawNatsClient {
public:
    // Connects or throws std::runtime_error.
    RawNatsClient(const QString& url, const std::optional<QString>& token);
    ~RawNatsClient();
    RawNatsClient(const RawNatsClient&) = delete;
    RawNatsClient& operator=(const RawNatsClient&) = delete;

    // Publishes and flushes, so the server has the message when this returns.
    void publish(const QString& subject, const QByteArray& payload);
    // Subscribes synchronously; `nextMessage` then reads from it.
    void subscribe(const QString& subject);
    // Makes sure the server has seen every earlier request (a subscription, a publication).
    void flush();
    // The next message of the subscription as (subject, payload), or nothing within `wait`.
    std::optional<std::pair<QString, QByteArray>> nextMessage(std::chrono::milliseconds wait);

    // A JetStream API request ("$JS.API." + `api`) and its answer; throws std::runtime_error when
    // there is none or it reports an error.
    QJsonObject jetStream(const QString& api, const QJsonObject& body = {});
    // Creates a file-backed stream capturing `subjects` (2 minutes duplicate window), kept on
    // `replicas` servers of a cluster.
    void createStream(const QString& name, const QStringList& subjects, int replicas = 1);
    // How many messages the stream holds.
    qint64 streamMessages(const QString& name);

private:
    natsConnection* _connection = nullptr;
    natsSubscription* _subscription = nullptr;
};

}  // namespace zelbo::test
