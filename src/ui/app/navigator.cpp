#include "ui/app/navigator.h"

#include <QQmlEngine>

namespace zelbo {

Navigator::Navigator(QObject* parent) : QObject(parent) {}

Navigator* Navigator::of(QQmlEngine& engine)
{
    return engine.singletonInstance<Navigator*>(qmlTypeId("Zelbo", 1, 0, "Navigator"));
}

void Navigator::setDepth(int depth)
{
    if (depth == _depth)
        return;
    _depth = depth;
    Q_EMIT depthChanged();
}

void Navigator::openProductDetail(const QVariant& product)
{
    _push(productDetailRoute, {{QStringLiteral("product"), product}});
}

void Navigator::openPayment(double amount, const QString& languageCode)
{
    _push(paymentRoute, {{QStringLiteral("amount"), amount}, {QStringLiteral("languageCode"), languageCode}});
}

void Navigator::openOperatorPin(const QString& target, QObject* gate)
{
    _push(operatorPinRoute,
          {{QStringLiteral("target"), target}, {QStringLiteral("gate"), QVariant::fromValue(gate)}});
}

void Navigator::startOver()
{
    Q_EMIT homeRequested();
    Q_EMIT nextCustomer();
}

void Navigator::_push(const QString& route, const QVariantMap& properties)
{
    Q_EMIT pushRequested(route, properties);
}

}  // namespace zelbo
