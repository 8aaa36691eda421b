/*
 * Turns page requests into signals for the shell and mirrors its stack as a list of routes. The
 * shell answers a push by reporting a new depth, and setDepth() pairs that depth with the route
 * held in _pushing.
 */
#include "ui/app/navigator.h"

#include <QQmlEngine>

#include <algorithm>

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
    const QString before = currentPage();
    _depth = depth;
    // The welcome page has no entry: depth 3 means two routes, and depth 1 or less means none.
    const qsizetype above = std::max(0, depth - 1);
    while (_routes.size() > above)
        _routes.removeLast();
    // Growth outside a push has no route to record, so it is entered as "unknown".
    while (_routes.size() < above)
        _routes.append(_pushing.isEmpty() ? QStringLiteral("unknown") : _pushing);
    emit depthChanged();
    // Pushing the same route again changes the depth but not this name, so only depthChanged goes
    // out.
    if (currentPage() != before)
        emit currentPageChanged();
}

QString Navigator::currentPage() const
{
    return _routes.isEmpty() ? QString::fromLatin1(welcomePage) : _routes.last();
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
    _pushing = route;
    emit pushRequested(route, properties);
    // Cleared so that later growth without a request is not recorded under this route.
    _pushing.clear();
}

}  // namespace zelbo
