#pragma once
// Test fixture: the local S3 server (tools/s3-server) as a child process on 127.0.0.1.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace zelbo::test {

// Starts tools/s3-server/server.js with one bucket, one key pair and seeded objects, on a free
// port; stops it when destroyed. The server checks signatures, so a wrong key gets 403.
class S3Server {
public:
    struct Object {
        QString key;
        QByteArray content;
        QString bucket;  // empty: the main bucket; another name creates that bucket too
    };
    struct Options {
        QString bucket = QStringLiteral("kiosk");
        QString accessKey = QStringLiteral("kiosk-access");
        QString secretKey = QStringLiteral("kiosk-secret");
        QList<Object> objects;
        // Objects of the main bucket served from files, so that the caller never holds their bytes
        // (benchmarks of memory seed thousands of pictures this way).
        struct File {
            QString key;
            QString path;
            QString contentType;  // empty: application/octet-stream
        };
        QList<File> files;
    };

    explicit S3Server(Options options);
    ~S3Server();
    S3Server(const S3Server&) = delete;
    S3Server& operator=(const S3Server&) = delete;

    // Starts the server and waits for its port; false (see error()) when it did not come up.
    bool start();
    // Stops the server (idempotent).
    void stop();

    // The next `count` requests whose path and query contain `match` get `status` (0: the
    // connection is dropped without an answer) with `body` (empty: an error document) instead of
    // their answer. A negative status clears every fault.
    void injectFault(int status, int count = 1, const QString& match = {}, const QString& body = {});

    int port() const { return _port; }
    // "127.0.0.1:<port>", the endpoint text a configuration would hold.
    QString endpoint() const;
    const Options& options() const { return _options; }
    const QString& error() const { return _error; }

private:
    Options _options;
    QTemporaryDir _dir;
    std::unique_ptr<QProcess> _process;
    int _port = 0;
    QString _error;
};

}  // namespace zelbo::test
