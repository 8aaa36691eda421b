// Records orders into the database file named on the command line, one after another, until it is
// killed. Prints "recording" once the first order is stored. Used by the crash test.
#include "data/repositories/order_repository.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

using namespace zelbo;

// Order i has 1 + i % 5 lines of 1.00 each, so every whole order's total equals its line count.
QList<CartItem> cartOf(int i)
{
    QList<CartItem> lines;
    for (int n = 0; n < 1 + i % 5; ++n) {
        Product product(Product::Fields{.id = QStringLiteral("p-%1").arg(n), .storeId = "loja-1",
                                        .name = QStringLiteral("Produto %1").arg(n), .basePrice = 1.0});
        lines.append(CartItem::make(product, 1, QString()));
    }
    return lines;
}

QCoro::Task<void> recordForever(std::shared_ptr<db::AppDatabase> database)
{
    OrderRepository repository(database, nullptr);
    TefTransacaoData tef;
    tef.resultadoTransacao = "0";
    for (int i = 0;; ++i) {
        auto creating = repository.createOrderFromCart(cartOf(i), PaymentMethodType::creditCard, "loja-1",
                                                       "totem-01", tef);
        co_await creating;
        if (i == 0) {
            std::fputs("recording\n", stderr);
            std::fflush(stderr);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: order_writer <database file>\n", stderr);
        return 2;
    }
    auto database = std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(QString::fromLocal8Bit(argv[1])));
    QCoro::Task<void> running;
    QTimer::singleShot(0, [&] { running = recordForever(database); });
    return app.exec();
}
