#pragma once
// The one way pages move: every push and pop of the shell's navigation stack goes through here.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace zelbo {

// The navigation map as calls: a page asks for the next page by name, and the shell, the only
// owner of the stack, pushes or pops. Code without a page of its own (the operator shortcuts)
// reaches the stack through the engine's instance. Lives on the event loop's thread.
class Navigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Pages on the stack, the welcome page included; the shell keeps it current.
    Q_PROPERTY(int depth READ depth WRITE setDepth NOTIFY depthChanged)
    // The route of the top page ("welcome" for the bottom one): what kind of page is shown.
    Q_PROPERTY(QString currentPage READ currentPage NOTIFY currentPageChanged)
    // The route names below, for the shell's table of pages and the PIN page's target.
    Q_PROPERTY(QString productListRoute READ productListRouteName CONSTANT)
    Q_PROPERTY(QString productDetailRoute READ productDetailRouteName CONSTANT)
    Q_PROPERTY(QString cartRoute READ cartRouteName CONSTANT)
    Q_PROPERTY(QString paymentRoute READ paymentRouteName CONSTANT)
    Q_PROPERTY(QString configRoute READ configRouteName CONSTANT)
    Q_PROPERTY(QString statusRoute READ statusRouteName CONSTANT)
    Q_PROPERTY(QString operatorPinRoute READ operatorPinRouteName CONSTANT)

public:
    // Route names of the pages the shell can push: declared here only (QML reads them as the
    // properties above).
    static constexpr const char* productListRoute = "productList";
    static constexpr const char* productDetailRoute = "productDetail";
    static constexpr const char* cartRoute = "cart";
    static constexpr const char* paymentRoute = "payment";
    static constexpr const char* configRoute = "config";
    static constexpr const char* statusRoute = "status";
    static constexpr const char* operatorPinRoute = "operatorPin";
    // The bottom page's name in currentPage (it is never pushed).
    static constexpr const char* welcomePage = "welcome";

    static QString productListRouteName() { return QString::fromLatin1(productListRoute); }
    static QString productDetailRouteName() { return QString::fromLatin1(productDetailRoute); }
    static QString cartRouteName() { return QString::fromLatin1(cartRoute); }
    static QString paymentRouteName() { return QString::fromLatin1(paymentRoute); }
    static QString configRouteName() { return QString::fromLatin1(configRoute); }
    static QString statusRouteName() { return QString::fromLatin1(statusRoute); }
    static QString operatorPinRouteName() { return QString::fromLatin1(operatorPinRoute); }

    explicit Navigator(QObject* parent = nullptr);
    // The engine's instance; null when that engine has not made one.
    static Navigator* of(QQmlEngine& engine);

    int depth() const { return _depth; }
    void setDepth(int depth);
    QString currentPage() const;

    // Welcome page's start button.
    Q_INVOKABLE void openProductList() { _push(productListRoute); }
    // A product card: the product value it shows (a ProductValue), handed to the detail page as is.
    Q_INVOKABLE void openProductDetail(const QVariant& product);
    // The floating cart button and the detail's cart icon.
    Q_INVOKABLE void openCart() { _push(cartRoute); }
    // The cart's checkout button: the total at the moment of the press and the language code.
    Q_INVOKABLE void openPayment(double amount, const QString& languageCode);
    // The operator pages (Ctrl+Alt+K, Ctrl+Alt+M).
    Q_INVOKABLE void openConfig() { _push(configRoute); }
    Q_INVOKABLE void openStatus() { _push(statusRoute); }
    // The PIN page in front of an operator page ("config" or "status") when the installation sets
    // an operator PIN; `gate` checks the PIN.
    void openOperatorPin(const QString& target, QObject* gate);
    // Closes the top page (top-bar back arrow, Escape, the empty cart's back button, the payment
    // error view's cancel button, the detail after adding to the cart); nothing on the welcome page
    // or while the top page holds back navigation.
    Q_INVOKABLE void back() { Q_EMIT backRequested(); }
    // The success view's finish button: the kiosk starts over for the next customer.
    Q_INVOKABLE void finishOrder() { startOver(); }
    // Every page above the welcome page closes, and the next customer is announced (the shell then
    // returns the language to Portuguese). A finished order and the idle reset both end this way.
    void startOver();

signals:
    void pushRequested(const QString& route, const QVariantMap& properties);
    void backRequested();
    void homeRequested();
    // The kiosk is back at the welcome page for the next customer (after homeRequested).
    void nextCustomer();
    void depthChanged();
    void currentPageChanged();

private:
    void _push(const QString& route, const QVariantMap& properties = {});

    int _depth = 1;
    // The routes of the pages above the welcome page, bottom first, as the shell's stack holds them.
    QStringList _routes;
    // The route being pushed while its request is handled (the shell pushes during the signal).
    QString _pushing;
};

}  // namespace zelbo
