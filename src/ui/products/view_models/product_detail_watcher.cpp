/*
 * Gives a QML page the texts and actions of one product detail, read from two shared objects: the
 * detail's view model and the cart of the same language. A new product or language resubscribes,
 * subscribe() hands the current objects to _take and _takeCart, and their stateChanged signals are
 * passed on as contentChanged. The product's own texts come from the parsed product and need no
 * view model, while quantity, total and observations are read through it.
 */
#include "ui/products/view_models/product_detail_watcher.h"

#include "core/money.h"
#include "ui/cart/view_models/cart_view_model_provider.h"
#include "ui/products/view_models/product_value.h"

#include <QTextBoundaryFinder>

namespace zelbo {

ProductDetailWatcher::ProductDetailWatcher(QObject* parent) : EntryWatcher(parent) {}

void ProductDetailWatcher::setProduct(const QVariant& product)
{
    // The raw variant is stored even when the parsed product is equal, but only a different
    // product signals and resubscribes, so passing an equal one again leaves the view model in
    // place.
    const std::optional<Product> value = ProductValue::from(product);
    _product = product;
    if (value == _value)
        return;
    _value = value;
    emit productChanged();
    resubscribe();
}

void ProductDetailWatcher::setLanguageCode(const QString& languageCode)
{
    if (languageCode == _languageCode)
        return;
    _languageCode = languageCode;
    emit languageCodeChanged();
    resubscribe();
}

Subscription ProductDetailWatcher::subscribe(ProviderContainer& container)
{
    // Only one subscription can be returned, so the cart's is held in a member. It is dropped
    // first, so that without a product or language neither object stays held.
    _cartSubscription = Subscription();
    if (!_value || _languageCode.isEmpty()) {
        _take(nullptr);
        _takeCart(nullptr);
        return {};
    }
    // Both entries are plain values made at once: read them back on the next turn when they change.
    _cartSubscription = listenAndTake(container, cartViewModelProvider(_languageCode),
                                      [this](std::shared_ptr<CartViewModel> cart) { _takeCart(std::move(cart)); });
    auto subscription = listenAndTake(
        container, productDetailViewModelProvider(ProductDetailKey{*_value, _languageCode}),
        [this](std::shared_ptr<ProductDetailViewModel> viewModel) { _take(std::move(viewModel)); });
    return subscription;
}

void ProductDetailWatcher::_take(std::shared_ptr<ProductDetailViewModel> viewModel)
{
    if (viewModel == _viewModel)
        return;
    // The old view model may live on through another holder, and without this its changes would
    // still signal this page.
    QObject::disconnect(_detailConnection);
    _viewModel = std::move(viewModel);
    if (_viewModel) {
        _detailConnection = connect(_viewModel.get(), &ProductDetailViewModel::stateChanged, this,
                                    &ProductDetailWatcher::contentChanged);
    }
    emit contentChanged();
}

void ProductDetailWatcher::_takeCart(std::shared_ptr<CartViewModel> cart)
{
    if (cart == _cart)
        return;
    QObject::disconnect(_cartConnection);
    _cart = std::move(cart);
    if (_cart)
        _cartConnection = connect(_cart.get(), &CartViewModel::stateChanged, this, &ProductDetailWatcher::contentChanged);
    emit contentChanged();
}

QString ProductDetailWatcher::productId() const
{
    return _value ? _value->id() : QString();
}

QString ProductDetailWatcher::name() const
{
    return _value ? _value->name() : QString();
}

QString ProductDetailWatcher::description() const
{
    return _value ? _value->description() : QString();
}

QString ProductDetailWatcher::imagePath() const
{
    return _value ? _value->imagePath().value_or(QString()) : QString();
}

QString ProductDetailWatcher::pictureTag() const
{
    // Must give the same text as the grid's PictureTagRole, since the tag pairs the two pictures.
    return _value ? QStringLiteral("product-image-") + _value->id() : QString();
}

QString ProductDetailWatcher::typeBadge() const
{
    if (!_value)
        return {};
    switch (_value->productType()) {
    case ProductType::customizavel:
        return QStringLiteral("customizable");
    case ProductType::combo:
        return QStringLiteral("combo");
    case ProductType::simples:
        break;
    }
    return {};
}

bool ProductDetailWatcher::showsOptionsNotice() const
{
    return !typeBadge().isEmpty();
}

qint64 ProductDetailWatcher::quantity() const
{
    // Without a view model the page shows 1, which also keeps canDecrement false, as that needs 2
    // or more.
    return _viewModel ? _viewModel->state().quantity() : 1;
}

QString ProductDetailWatcher::formattedTotal() const
{
    if (!_viewModel)
        return {};
    const ProductDetailState& state = _viewModel->state();
    return formatMoney(state.product().basePrice() * double(state.quantity()));
}

QString ProductDetailWatcher::observations() const
{
    return _viewModel ? _viewModel->state().observations() : QString();
}

QString ProductDetailWatcher::observationsCounter() const
{
    return QStringLiteral("%1/%2").arg(characterCount(observations())).arg(maxObservationsLength);
}

int ProductDetailWatcher::characterCount(const QString& text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Each call gives the end of the next character, then -1: for "ab" it returns 1, 2, -1, so the
    // count is 2. An empty text counts 0.
    while (graphemes.toNextBoundary() != -1)
        ++count;
    return count;
}

void ProductDetailWatcher::incrementQuantity()
{
    if (_viewModel)
        _viewModel->incrementQuantity();
}

void ProductDetailWatcher::decrementQuantity()
{
    if (_viewModel)
        _viewModel->decrementQuantity();
}

bool ProductDetailWatcher::updateObservations(const QString& text)
{
    if (characterCount(text) > maxObservationsLength)
        return false;
    if (_viewModel)
        _viewModel->updateObservations(text);
    return true;
}

// Keeps the unchanged start and end and cuts only the inserted part. With 198 characters typed and
// 5 pasted in the middle, the kept parts hold 198, room is 2, and the first 2 pasted characters
// stay. Text that the paste replaces is in neither part, so its places are free again.
QString ProductDetailWatcher::fitObservations(const QString& previous, const QString& proposed)
{
    if (characterCount(proposed) <= maxObservationsLength)
        return proposed;
    // The changed part lies between what both texts start and end with.
    qsizetype prefix = 0;
    while (prefix < previous.size() && prefix < proposed.size() && previous[prefix] == proposed[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // Stops where the prefix ends, so that no text is taken twice: from "aa" to "aaa" the prefix
    // is 2, the suffix 0 and the inserted part one "a".
    while (suffix < previous.size() - prefix && suffix < proposed.size() - prefix
           && previous[previous.size() - 1 - suffix] == proposed[proposed.size() - 1 - suffix])
        ++suffix;
    const QString before = proposed.left(prefix);
    const QString after = proposed.right(suffix);
    const QString inserted = proposed.mid(prefix, proposed.size() - prefix - suffix);
    const int room = maxObservationsLength - characterCount(before + after);
    if (room <= 0)
        return previous;
    // The first `room` characters of the inserted part, never half a character.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, inserted);
    qsizetype end = 0;
    for (int taken = 0; taken < room; ++taken) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next == -1)
            break;
        end = next;
    }
    return before + inserted.left(end) + after;
}

void ProductDetailWatcher::addToCart()
{
    if (!_viewModel || !_cart || !_viewModel->canAddToCart())
        return;
    // The detail keeps its quantity and observations, so a second press adds another line with a
    // new id.
    _cart->addItem(_viewModel->createCartItem());
}

}  // namespace zelbo
