#pragma once
// Runs the stand-in crash-report server (envelope_receiver.py) on 127.0.0.1 and reads what it received.

#include <nlohmann/json.hpp>

#include <QProcess>
#include <QString>
#include <QTest>

#include <stdexcept>
#include <vector>

namespace zelbo::test {

inline constexpr const char* kTestPublicKey = "0123456789abcdef0123456789abcdef";

class EnvelopeReceiver {
public:
    // Starts a receiver on `port` (0: any free port) answering every envelope with `status`.
    explicit EnvelopeReceiver(int port = 0, int status = 200)
    {
        _process.setProcessChannelMode(QProcess::SeparateChannels);
        _process.start(QStringLiteral(ZELBO_PYTHON3),
                       {QStringLiteral(ZELBO_ENVELOPE_RECEIVER), QStringLiteral("--port"), QString::number(port),
                        QStringLiteral("--status"), QString::number(status)});
        if (!_process.waitForStarted(10000))
            throw std::runtime_error("envelope receiver did not start");
        if (!QTest::qWaitFor([this] { return _process.canReadLine(); }, 10000))
            throw std::runtime_error("envelope receiver printed no port");
        _port = _process.readLine().trimmed().toInt();
    }
    ~EnvelopeReceiver() { stop(); }
    EnvelopeReceiver(const EnvelopeReceiver&) = delete;
    EnvelopeReceiver& operator=(const EnvelopeReceiver&) = delete;

    int port() const { return _port; }

    // A DSN that points at this receiver.
    QString dsn(const QString& project = QStringLiteral("42")) const
    {
        return QStringLiteral("http://%1@127.0.0.1:%2/%3").arg(QLatin1String(kTestPublicKey)).arg(_port).arg(project);
    }

    // Waits (running the event loop) until `count` envelopes arrived; false on time-out.
    bool waitFor(size_t count, int timeoutMs = 15000)
    {
        return QTest::qWaitFor(
            [&] {
                readLines();
                return _received.size() >= count;
            },
            timeoutMs);
    }

    // The envelopes received so far: path, auth fields, header and items ({header, payload}).
    const std::vector<nlohmann::json>& received()
    {
        readLines();
        return _received;
    }

    // The payloads of all received items of one type ("event", "transaction").
    std::vector<nlohmann::json> payloads(const std::string& type)
    {
        std::vector<nlohmann::json> out;
        for (const auto& record : received())
            for (const auto& item : record.value("items", nlohmann::json::array()))
                if (item["header"].value("type", "") == type)
                    out.push_back(item["payload"]);
        return out;
    }

    void stop()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }

private:
    void readLines()
    {
        while (_process.canReadLine()) {
            const QByteArray line = _process.readLine().trimmed();
            if (line.startsWith("ENVELOPE "))
                _received.push_back(nlohmann::json::parse(line.mid(9).toStdString()));
        }
    }

    QProcess _process;
    int _port = 0;
    std::vector<nlohmann::json> _received;
};

}  // namespace zelbo::test
