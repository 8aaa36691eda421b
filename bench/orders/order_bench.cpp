// Approval to a recorded order: the transaction that makes it durable (WAL, synchronous=FULL), then
// publication to a real nats-server on 127.0.0.1 and the synced mark. TEF time is not part of it.
#include "core/wait.h"
#include "data/repositories/order_repository.h"
#include "support/nats_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace zelbo;

QList<CartItem> threeLineCart()
{
    QList<CartItem> lines;
    for (int n = 0; n < 3; ++n) {
        Product product(Product::Fields{.id = QStringLiteral("p-%1").arg(n), .storeId = "loja-1",
                                        .name = QStringLiteral("Produto %1").arg(n), .basePrice = 9.9});
        lines.append(CartItem::make(product, 1 + n, n == 0 ? QStringLiteral("sem cebola") : QString()));
    }
    return lines;
}

TefTransacaoData approvedTef()
{
    TefTransacaoData tef;
    tef.resultadoTransacao = "0";
    tef.nsuTransacao = "000123";
    tef.codigoAutorizacao = "A1B2C3";
    tef.nomeBandeira = "VISA";
    tef.comprovanteDiferenciadoPortador = "VIA CLIENTE\r\nVISA CREDITO\r\nVALOR: 49,50";
    return tef;
}

// Arg 1: published on a connected NATS service and marked synced; arg 0: stored only (no NATS).
void BM_ApprovedOrderRecorded(benchmark::State& state)
{
    const bool withNats = state.range(0) == 1;
    QTemporaryDir dir;
    auto database = std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(dir.filePath("zelbo.db")));
    zelbo::waitFor(database->getConfig());  // the schema exists before timing starts

    std::unique_ptr<test::NatsServer> server;
    std::shared_ptr<NatsService> nats;
    if (withNats) {
        server = std::make_unique<test::NatsServer>();
        server->start();
        nats = std::make_shared<NatsService>(server->url(), "loja-1", server->token(),
                                             [](const QString&, const QByteArray&) {});
        zelbo::waitFor(nats->connect());
    }
    const QList<CartItem> cart = threeLineCart();
    const TefTransacaoData tef = approvedTef();

    for (auto _ : state) {
        // A new repository per order, as the container makes one for each payment.
        OrderRepository repository(database, nats);
        const OrderModel order =
            zelbo::waitFor(repository.createOrderFromCart(cart, PaymentMethodType::creditCard, "loja-1", "totem-01", tef));
        benchmark::DoNotOptimize(order);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApprovedOrderRecorded)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->MinTime(2.0)->Repetitions(3)->ReportAggregatesOnly(false);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
