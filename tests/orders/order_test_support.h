#pragma once
// Shared pieces of the order tests: carts, TEF data, a database over a temporary file, and a
// nats-server with the back office's subscriber.

#include "data/database/app_database.h"
#include "data/services/nats/nats_service.h"
#include "data/services/tef/tef_models.h"
#include "domain/models/cart_item.h"
#include "domain/models/product.h"
#include "support/nats_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTime>

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <memory>
#include <optional>

namespace zelbo::test {

using namespace std::chrono_literals;

inline const QString kStore = QStringLiteral("loja-1");
inline const QString kKiosk = QStringLiteral("totem-01");
inline const QString kOrdersSubject = QStringLiteral("store.loja-1.orders.created");

// 2025-03-07 11:05:09.250 in the pinned local zone (UTC-3).
inline QDateTime orderMoment()
{
    return QDateTime(QDate(2025, 3, 7), QTime(11, 5, 9, 250), Qt::LocalTime);
}

inline Product productOf(QString id, QString name, double basePrice)
{
    return Product(Product::Fields{.id = std::move(id), .storeId = kStore, .name = std::move(name),
                                   .basePrice = basePrice});
}

// Two lines of the same burger (one with observations) and a juice: 2 x 19.9 + 1 x 19.9 + 3 x 4.5.
inline QList<CartItem> sampleCart()
{
    const Product burger = productOf("p-burger", "X-Burguer", 19.9);
    return {
        CartItem("line-1", burger, 2, {}, QStringLiteral("sem cebola")),
        CartItem("line-2", burger, 1, {}, std::nullopt),
        CartItem("line-3", productOf("p-suco", "Suco de laranja", 4.5), 3, {}, std::nullopt),
    };
}

inline TefTransacaoData approvedTef()
{
    TefTransacaoData tef;
    tef.resultadoTransacao = "0";
    tef.mensagemResultado = "APROVADA";
    tef.nsuTransacao = "000123";
    tef.codigoAutorizacao = "A1B2C3";
    tef.nomeBandeira = "VISA";
    return tef;
}

// A database over a file in a fresh temporary folder, and a plain connection to look at it.
class OrderDatabase {
public:
    OrderDatabase()
        : database(std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(path())))
    {
    }

    QString path() const { return _dir.filePath("zelbo.db"); }

    SQLite::Database raw() const
    {
        return SQLite::Database(path().toStdString(), SQLite::OPEN_READWRITE);
    }
    std::int64_t count(const std::string& sql) const
    {
        SQLite::Database db = raw();
        return db.execAndGet(sql).getInt64();
    }
    // Makes sure the schema exists before a test reaches in with its own connection.
    void ensureCreated() { runTask(database->getConfig()); }

private:
    QTemporaryDir _dir;

public:
    std::shared_ptr<db::AppDatabase> database;
};

// The kiosk's NATS service, connected to `server`, with short reconnection delays.
inline std::shared_ptr<NatsService> connectedService(NatsServer& server)
{
    NatsTimings timings;
    timings.reconnectDelay = 200ms;
    timings.connectTimeout = 1000ms;
    auto service = std::make_shared<NatsService>(server.url(), kStore, server.token(),
                                                 [](const QString&, const QByteArray&) {}, timings);
    runTask(service->connect());
    return service;
}

}  // namespace zelbo::test
