#pragma once
// A tiny HTTP server on 127.0.0.1 for the back-office API check: answers every request with one
// status, or reads requests and never answers.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace zelbo::test {

class HttpStub {
public:
    // `status` 0: never answer.
    explicit HttpStub(int status)
    {
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this, status] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                _sockets.append(socket);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, status] {
                    _received += socket->readAll();
                    if (status == 0 || !_received.contains("\r\n\r\n"))
                        return;
                    ++_requests;
                    socket->write("HTTP/1.1 " + QByteArray::number(status)
                                  + " Stub\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
            }
        });
        _server.listen(QHostAddress::LocalHost, 0);
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort()); }
    // What the clients sent, all requests together.
    const QByteArray& received() const { return _received; }
    int answered() const { return _requests; }

private:
    QTcpServer _server;
    QList<QPointer<QTcpSocket>> _sockets;
    QByteArray _received;
    int _requests = 0;
};

}  // namespace zelbo::test
