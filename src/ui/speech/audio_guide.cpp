/*
 * Decides what the customer hears and when. Change handlers either set a pending flag or append
 * finished text to `_pending`, then arm one timer; when it fires, `_flush` reads the current page
 * and focus, joins everything through `sentences` and hands the result to the voice. `_attachPage`
 * finds the watcher inside the page, stores what it shows now and connects a handler that speaks
 * only differences from that snapshot. Snapshots are kept up to date even while guidance is off,
 * so turning it on does not read out old changes. The window's key events pass through
 * `eventFilter`, which turns guidance on or handles its keys.
 */
#include "ui/speech/audio_guide.h"

#include "data/services/speech/speech.h"
#include "data/services/speech/speech_providers.h"
#include "l10n/app_localizations.h"
#include "ui/app/customer_aids.h"
#include "ui/app/language.h"
#include "ui/app/window_key_watch.h"
#include "ui/cart/view_models/cart_line_model.h"
#include "ui/cart/view_models/cart_watcher.h"
#include "ui/payment/view_models/payment_rules.h"
#include "ui/payment/view_models/payment_watcher.h"
#include "ui/products/view_models/product_detail_watcher.h"
#include "ui/speech/spoken_words.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QQmlEngine>

namespace zelbo {

namespace {

QString text(const QString& code, const char* id)
{
    return AppLocalizations::forLanguageCode(code).text(id);
}

// The language buttons are called by their codes on screen ("EN"); the voice says the language.
QString languageName(const QString& code)
{
    if (code == QLatin1String("pt"))
        return QStringLiteral("Português");
    if (code == QLatin1String("es"))
        return QStringLiteral("Español");
    if (code == QLatin1String("en"))
        return QStringLiteral("English");
    // An unknown code is returned as it is, so the voice still has something to say.
    return code;
}

// One spoken phrase per cart line: name, quantity, observations if there are any, then the price
// of the whole line rather than of one unit.
QString cartLineText(const CartItem& line, const QString& code)
{
    QStringList parts{CartLineModel::value(line, CartLineModel::NameRole).toString(),
                      text(code, "speechQuantity").arg(line.quantity())};
    const QString observations = CartLineModel::value(line, CartLineModel::ObservationsRole).toString();
    if (!observations.isEmpty())
        parts.append(observations);
    parts.append(spoken::money(line.totalPrice(), code));
    return parts.join(QStringLiteral(", "));
}

QString totalText(double amount, const QString& code)
{
    return text(code, "speechTotal").arg(spoken::money(amount, code));
}

bool isTextField(const QQuickItem* item)
{
    // `inherits` compares class names along the whole inheritance chain, so controls derived from
    // these two Qt Quick types count as well. A null item is not a text field.
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

// The nearest item, from `item` up, whose object name starts with `prefix`.
QQuickItem* ancestorNamed(QQuickItem* item, const QString& prefix)
{
    // The search starts with the item itself, and a null `item` simply ends it with null.
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        if (at->objectName().startsWith(prefix))
            return at;
    }
    return nullptr;
}

}  // namespace

AudioGuide::AudioGuide(QObject* parent) : EntryWatcher(parent)
{
    _flushTimer.setSingleShot(true);
    // A zero interval fires once control is back in the event loop. All changes made by one key
    // press are therefore collected before `_flush` runs.
    _flushTimer.setInterval(0);
    connect(&_flushTimer, &QTimer::timeout, this, &AudioGuide::_flush);
}

AudioGuide::~AudioGuide()
{
    // The handlers use members of this class, which are destroyed before the QObject base drops
    // its connections, so the page's connections are cut first.
    for (const auto& connection : _pageConnections)
        disconnect(connection);
    if (_window)
        _window->removeEventFilter(this);
}

void AudioGuide::componentComplete()
{
    EntryWatcher::componentComplete();
    QQmlEngine* engine = qmlEngine(this);
    // Without an engine `_aids` stays null, `_on()` stays false and nothing is spoken.
    if (!engine)
        return;
    _aids = CustomerAids::of(*engine);
    if (_aids)
        connect(_aids, &CustomerAids::audioGuidanceChanged, this, &AudioGuide::_guidanceChanged);
    _language = engine->singletonInstance<Language*>(qmlTypeId("Zelbo", 1, 0, "Language"));
    if (_language)
        connect(_language, &Language::changed, this, &AudioGuide::_languageChanged);
}

Subscription AudioGuide::subscribe(ProviderContainer& container)
{
    // Until this callback has stored a voice, `_speech` is null: `_say` does nothing and the
    // guidance keys pass through to the page.
    return listenAndTake(container, speechProvider, [this](std::shared_ptr<Speech> speech) {
        _speech = std::move(speech);
    });
}

void AudioGuide::setWindow(QQuickWindow* window)
{
    // Kept before the call below, which is handed `_window` itself; afterwards the old window
    // could no longer be found for the disconnect.
    QQuickWindow* const previous = _window;
    if (!watchWindowEvents(this, _window, window))
        return;
    // Drops every connection from the old window to this object, so focus moves there are not
    // announced any more.
    if (previous)
        disconnect(previous, nullptr, this, nullptr);
    if (_window)
        connect(_window, &QQuickWindow::activeFocusItemChanged, this, &AudioGuide::_focusChanged);
    emit windowChanged();
}

void AudioGuide::setPage(QQuickItem* page)
{
    if (page == _page)
        return;
    // `_attachPage` searches `_page`, so the new page must be stored first. It runs with guidance
    // off too, which keeps the snapshots matched to the page that is open.
    _page = page;
    _attachPage();
    if (_on()) {
        // Only flags are set here. The page's text is put together in `_flush`, so it shows what
        // the page holds at the end of this turn of the event loop.
        _pagePending = true;
        _focusPending = true;
        _schedule();
    }
    emit pageChanged();
}

void AudioGuide::setPrompt(const QString& prompt)
{
    if (prompt == _prompt)
        return;
    _prompt = prompt;
    // Clearing the prompt is silent, but it lets the same question be spoken again later, since an
    // unchanged prompt returns above. A prompt set while guidance is off is not queued for later.
    if (_on() && !_prompt.isEmpty()) {
        _pending.append(_prompt);
        _schedule();
    }
    emit promptChanged();
}

bool AudioGuide::_on() const
{
    // Also false when the aids object has been destroyed, because `_aids` is a QPointer.
    return _aids && _aids->audioGuidance();
}

void AudioGuide::_guidanceChanged()
{
    if (_on()) {
        // The accessible names the voice reads are made once accessibility is active.
        QAccessible::setActive(true);
        // Turning guidance on asks for the introduction and the focused control, not for the
        // page's content.
        _introPending = true;
        _focusPending = true;
        // Forgetting the last focus and cart line makes the next flush describe the current
        // control even if the focus has not moved since it was last announced.
        _lastFocus = nullptr;
        _lastCartLine = nullptr;
        _schedule();
        return;
    }
    // The timer is stopped so that nothing already collected is spoken after the voice falls
    // silent.
    _flushTimer.stop();
    _introPending = _pagePending = _focusPending = false;
    _pending.clear();
    // Without this the repeat key could say the previous session's last utterance when guidance is
    // next turned on.
    _last.clear();
    if (_speech)
        _speech->stop();
}

void AudioGuide::_languageChanged()
{
    if (!_on())
        return;
    // Everything already waiting was worded in the old language.
    _pending.clear();
    // `_pagePending` needs no reset here: it is only a flag, and `_flush` words the page in the
    // language current at that moment.
    _introPending = true;
    _focusPending = true;
    _lastFocus = nullptr;
    _schedule();
}

void AudioGuide::_focusChanged()
{
    if (!_on())
        return;
    // The focused item is looked up in `_flush`, so when the focus moves several times in one turn
    // only its final place is announced.
    _focusPending = true;
    _schedule();
}

void AudioGuide::_schedule()
{
    // A running timer is left alone; whatever is added meanwhile joins the flush already on its
    // way.
    if (!_flushTimer.isActive())
        _flushTimer.start();
}

void AudioGuide::_flush()
{
    if (!_on()) {
        _pending.clear();
        return;
    }
    const QString code = Language::current();
    QStringList parts;
    // The order is fixed: introduction, page, collected changes, and last the focused control, so
    // the customer ends on what a key would act on now.
    if (_introPending)
        parts.append(introduction(code));
    if (_pagePending)
        parts.append(_pageAnnouncement(code));
    parts.append(_pending);
    if (_focusPending && _window) {
        QQuickItem* focused = _window->activeFocusItem();
        // A page change or repeated signal may leave the focus on the same item, which is then not
        // described twice. Losing the focus stores null, so coming back to the same control after
        // that flush announces it again.
        if (focused != _lastFocus) {
            parts.append(_focusAnnouncement(focused, code));
            _lastFocus = focused;
        }
    }
    // The flags are cleared even when there turns out to be nothing to say; otherwise they would
    // leak into a later utterance.
    _introPending = _pagePending = _focusPending = false;
    _pending.clear();
    const QString utterance = sentences(parts);
    // Returning before `_last` is touched keeps the previous utterance available to the repeat
    // key.
    if (utterance.isEmpty())
        return;
    _last = utterance;
    // The language is stored with the text so that a repeat uses the voice the text was worded
    // for.
    _lastCode = code;
    _say(utterance);
}

void AudioGuide::_say(const QString& utterance)
{
    if (_speech)
        _speech->say(utterance, Language::current());
}

// Returning true consumes the key, so the focused item does not get it; false lets it travel on.
bool AudioGuide::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || watched != _window || !_aids)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!_on()) {
        // While guidance is off the only key handled is a navigation key on the welcome page; on
        // other pages keys do not turn it on.
        if (_page && _page->objectName() == QLatin1String("welcomePage") && isNavigationKey(*key))
            _aids->setAudioGuidance(true);
        // The key still moves the focus.
        return false;
    }
    // Whether a text field has the focus is asked at each press, because the same key may be
    // typing or a command.
    const KeyAction action = actionOf(*key, isTextField(_window->activeFocusItem()));
    if (action == KeyAction::None || !_speech)
        return false;
    if (action == KeyAction::Repeat) {
        if (!_last.isEmpty())
            _speech->say(_last, _lastCode);
        // Consumed even when there is nothing to repeat yet, so the key behaves the same way
        // before and after the first utterance.
        return true;
    }
    // The call changes the volume and returns the resulting level, which is spoken together with
    // the highest one.
    const int level = action == KeyAction::Louder ? _speech->louder() : _speech->quieter();
    // Heard at the new volume; not what the repeat key says again.
    const QString code = Language::current();
    _speech->say(text(code, "speechVolume").arg(level).arg(Speech::maxLevel), code);
    return true;
}

bool AudioGuide::isNavigationKey(const QKeyEvent& key)
{
    // Shift is deliberately absent from the mask: Shift+Tab arrives as `Key_Backtab` with Shift
    // held and has to count.
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

AudioGuide::KeyAction AudioGuide::actionOf(const QKeyEvent& key, bool typing)
{
    // Shift and the keypad modifier are let through, so a "+" typed with Shift and the keys of a
    // numeric pad work too.
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return KeyAction::None;
    switch (key.key()) {
    // F5 types no character, so it repeats even inside a text field; the keys below must give way
    // to typing.
    case Qt::Key_F5:
        return KeyAction::Repeat;
    case Qt::Key_5:
        return typing ? KeyAction::None : KeyAction::Repeat;
    case Qt::Key_Plus:
        return typing ? KeyAction::None : KeyAction::Louder;
    case Qt::Key_Minus:
        return typing ? KeyAction::None : KeyAction::Quieter;
    default:
        return KeyAction::None;
    }
}

QString AudioGuide::introduction(const QString& languageCode)
{
    return text(languageCode, "speechIntroduction");
}

// Builds the phrase in a fixed order: name, role, typed text, selection, then price or
// availability. An item with no accessible interface or no name gives an empty string, which
// callers take as nothing to say.
QString AudioGuide::describe(QQuickItem* item, const QString& code)
{
    if (!item)
        return QString();
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(item);
    if (!node)
        return QString();
    QString name = node->text(QAccessible::Name);
    const QString objectName = item->objectName();
    // The suffix of the object name is the language code: "languageButton_es" gives "es" and is
    // spoken as "Español", replacing the name shown on the button.
    if (objectName.startsWith(QLatin1String("languageButton_")))
        name = languageName(objectName.mid(int(qstrlen("languageButton_"))));
    if (name.isEmpty())
        return QString();
    // Names may contain a price, which is turned into words here.
    QStringList parts{spoken::withMoneyInWords(name, code)};
    const QAccessible::Role role = node->role();
    const QAccessible::State state = node->state();
    if (role == QAccessible::EditableText) {
        parts.append(text(code, "speechRoleTextField"));
        const QString typed = item->property("text").toString();
        if (!typed.isEmpty())
            parts.append(typed);
    } else if (role == QAccessible::Button || role == QAccessible::PushButton || role == QAccessible::CheckBox) {
        parts.append(text(code, "speechRoleButton"));
    }
    // `checked` is believed only together with `checkable`.
    if (state.checkable && state.checked)
        parts.append(text(code, "speechSelected"));
    // A product card takes its availability from its own `canOrder` property, the rest from the
    // accessible disabled state. The two branches exclude each other, so "unavailable" is said at
    // most once.
    const bool productCard = objectName.startsWith(QLatin1String("productCard_"));
    if (productCard) {
        parts.append(spoken::withMoneyInWords(item->property("formattedPrice").toString(), code));
        if (!item->property("canOrder").toBool())
            parts.append(text(code, "unavailableBadge").toLower());
    } else if (state.disabled) {
        parts.append(text(code, "unavailableBadge").toLower());
    }
    return parts.join(QStringLiteral(", "));
}

QString AudioGuide::_focusAnnouncement(QQuickItem* item, const QString& code)
{
    QString description = describe(item, code);
    // A null or unnamed item leaves here, before `item` is dereferenced below, and `_lastCartLine`
    // keeps its value.
    if (description.isEmpty())
        return description;
    // The detail's cart button: how many are in the cart.
    if (item->objectName() == QLatin1String("detailCartButton") && _page) {
        // The badge is text and is parsed back to a number to get the right wording for the count;
        // an empty badge parses as 0.
        if (auto* detail = _page->findChild<ProductDetailWatcher*>())
            description += QStringLiteral(", ")
                           + AppLocalizations::forLanguageCode(code).itemCount(detail->cartBadgeText().toLongLong());
    }
    // A cart line's buttons: the line itself first, once when the focus enters it.
    QQuickItem* line = ancestorNamed(item, QStringLiteral("cartLine_"));
    // Moving between two buttons of one line announces only the button; moving to another line
    // reads that line first.
    if (line && line != _lastCartLine && _page) {
        if (auto* cart = _page->findChild<CartWatcher*>()) {
            const int index = line->property("index").toInt();
            const QList<CartItem>& lines = cart->lines()->lines();
            // The index comes from the visual item and may be out of step with the model's list
            // while lines are changing, so it is checked before use.
            if (index >= 0 && index < lines.size())
                description = sentences({cartLineText(lines[index], code), description});
        }
    }
    // Null when the focus is outside the cart lines, so entering the same line again reads it in
    // full once more.
    _lastCartLine = line;
    return description;
}

QString AudioGuide::_pageAnnouncement(const QString& code) const
{
    if (!_page)
        return QString();
    const QString name = _page->objectName();
    QStringList parts;
    if (name == QLatin1String("welcomePage")) {
        parts.append(text(code, "welcomeTitle"));
    } else {
        parts.append(_page->property("title").toString());
    }
    // The kind of page is told by the watcher found inside it, looked for in the same order as in
    // `_attachPage`, so what is read on opening is also what is followed afterwards.
    if (auto* detail = _page->findChild<ProductDetailWatcher*>()) {
        if (!detail->description().isEmpty())
            parts.append(detail->description());
        parts.append(text(code, "speechQuantity").arg(detail->quantity()));
        // The detail offers its total as formatted text, so the amount is found and worded inside
        // it; payment and cart give a number, which goes through `totalText`.
        parts.append(text(code, "speechTotal").arg(spoken::withMoneyInWords(detail->formattedTotal(), code)));
    } else if (auto* payment = _page->findChild<PaymentWatcher*>()) {
        parts.append(totalText(payment->amount(), code));
        parts.append(text(code, "selectPaymentMethodPrompt"));
        QStringList methods;
        for (const QVariant& method : payment->methods()) {
            const QString type = method.toMap().value(QStringLiteral("type")).toString();
            // Any type other than these two is announced as a debit card.
            methods.append(type == QLatin1String("pix")           ? QStringLiteral("PIX")
                           : type == QLatin1String("credit_card") ? text(code, "creditCardLabel")
                                                                  : text(code, "debitCardLabel"));
        }
        parts.append(methods.join(QStringLiteral(", ")));
    } else if (name == QLatin1String("cartScreen")) {
        if (auto* cart = _page->findChild<CartWatcher*>()) {
            if (cart->isEmpty()) {
                parts.append(text(code, "emptyCartTitle"));
            } else {
                // A filled cart is read as the item count, each line in order, and the total; an
                // empty one has only its title.
                parts.append(cart->itemCountText());
                for (const CartItem& line : cart->lines()->lines())
                    parts.append(cartLineText(line, code));
                parts.append(totalText(cart->totalPrice(), code));
            }
        }
    }
    return sentences(parts);
}

// Lets go of the old page's watcher and starts on the new one. The values stored here are the
// baseline for the change handlers, so a first signal that changes nothing stays silent.
void AudioGuide::_attachPage()
{
    for (const auto& connection : _pageConnections)
        disconnect(connection);
    _pageConnections.clear();
    _lastCartLine = nullptr;
    if (!_page)
        return;
    if (auto* detail = _page->findChild<ProductDetailWatcher*>()) {
        _detailQuantity = detail->quantity();
        _pageConnections.push_back(
            connect(detail, &ProductDetailWatcher::contentChanged, this, &AudioGuide::_detailChanged));
    } else if (auto* payment = _page->findChild<PaymentWatcher*>()) {
        // The values follow the member order of `PaymentSnapshot`: view, status, error, order
        // number. `_paymentChanged` fills it the same way.
        _payment = {int(payment->view()), payment->statusMessage(), payment->errorMessage(),
                    payment->orderNumberText()};
        _pageConnections.push_back(
            connect(payment, &PaymentWatcher::contentChanged, this, &AudioGuide::_paymentChanged));
    } else if (_page->objectName() == QLatin1String("cartScreen")) {
        if (auto* cart = _page->findChild<CartWatcher*>()) {
            _cartLines = cart->lines()->lines();
            _pageConnections.push_back(
                connect(cart, &CartWatcher::contentChanged, this, &AudioGuide::_cartChanged));
        }
    }
}

void AudioGuide::_detailChanged()
{
    auto* detail = _page ? _page->findChild<ProductDetailWatcher*>() : nullptr;
    // `contentChanged` is one signal for the whole detail, so a change that leaves the quantity
    // alone is not spoken.
    if (!detail || detail->quantity() == _detailQuantity)
        return;
    // Stored before guidance is checked, so the baseline stays right while it is off.
    _detailQuantity = detail->quantity();
    if (!_on())
        return;
    const QString code = Language::current();
    _pending.append(text(code, "speechQuantity").arg(_detailQuantity));
    _pending.append(text(code, "speechTotal").arg(spoken::withMoneyInWords(detail->formattedTotal(), code)));
    _schedule();
}

void AudioGuide::_cartChanged()
{
    auto* cart = _page ? _page->findChild<CartWatcher*>() : nullptr;
    if (!cart)
        return;
    // The old lines are needed below, after `_cartLines` has taken the new ones.
    const QList<CartItem> before = _cartLines;
    _cartLines = cart->lines()->lines();
    if (before == _cartLines || !_on())
        return;
    const QString code = Language::current();
    if (_cartLines.isEmpty()) {
        _pending.append(text(code, "emptyCartTitle"));
    } else {
        // The line whose quantity changed, then the new total.
        for (const CartItem& line : _cartLines) {
            // Lines are matched by id. A quantity going from 1 to 2 reads that line and the total;
            // an added or removed line has no match with another quantity, so only the new total
            // is heard.
            for (const CartItem& old : before) {
                if (old.id() == line.id() && old.quantity() != line.quantity())
                    _pending.append(cartLineText(line, code));
            }
        }
        _pending.append(totalText(cart->totalPrice(), code));
    }
    _schedule();
}

void AudioGuide::_paymentChanged()
{
    auto* payment = _page ? _page->findChild<PaymentWatcher*>() : nullptr;
    if (!payment)
        return;
    const PaymentSnapshot before = _payment;
    _payment = {int(payment->view()), payment->statusMessage(), payment->errorMessage(), payment->orderNumberText()};
    // The four stored values decide together: if none differs, the signal was about something else
    // and nothing is said.
    if (before == _payment || !_on())
        return;
    const QString code = Language::current();
    const auto view = PaymentWatcher::View(_payment.view);
    // Separates entering a view, which gets its full announcement, from a new text inside the same
    // view.
    const bool viewChanged = before.view != _payment.view;
    switch (view) {
    case PaymentWatcher::View::Idle:
        if (viewChanged) {
            _pending.append(totalText(payment->amount(), code));
            _pending.append(text(code, "selectPaymentMethodPrompt"));
        }
        break;
    case PaymentWatcher::View::Processing:
        if (viewChanged) {
            const QString method = payment->selectedMethod();
            if (method == QLatin1String("pix")) {
                _pending.append(QStringLiteral("PIX"));
            } else {
                _pending.append(text(code, method == QLatin1String("credit_card") ? "creditCardLabel" : "debitCardLabel"));
                _pending.append(text(code, "followCardReaderInstructions"));
            }
        }
        // The status is read on entry and again at each new text, while the method and the card
        // reader hint are said only once.
        if (viewChanged || before.status != _payment.status)
            _pending.append(paymentText(_payment.status, code));
        break;
    case PaymentWatcher::View::Success:
        if (viewChanged) {
            _pending.append(text(code, "paymentApprovedTitle"));
            QString number = _payment.orderNumber;
            // The leading sign is dropped so that "#A12" is spelled as "capital A, one, two" in
            // English.
            if (number.startsWith(u'#'))
                number.remove(0, 1);
            if (!number.isEmpty())
                _pending.append(text(code, "speechOrderNumber").arg(spoken::spelled(number, code)));
            if (payment->simulated())
                _pending.append(text(code, "simulatedPaymentNotice"));
            _pending.append(text(code, "thankYouMessage"));
        }
        break;
    case PaymentWatcher::View::Error:
        // A second, different error without leaving the view is announced again, title included.
        if (viewChanged || before.error != _payment.error) {
            _pending.append(text(code, "paymentDeclinedTitle"));
            _pending.append(paymentText(_payment.error, code));
        }
        break;
    }
    _schedule();
}

QString AudioGuide::paymentText(const QString& shown, const QString& code)
{
    const struct {
        const QString& text;
        const char* id;
    } fixed[] = {
        {payment_texts::starting, "speechPaymentStarting"},
        {payment_texts::pixWaiting, "speechPixWaiting"},
        {payment_texts::cardWaiting, "speechCardWaiting"},
        {payment_texts::creatingOrder, "speechCreatingOrder"},
        {payment_texts::tefNotConfigured, "speechTefNotConfigured"},
        {payment_texts::replyTimeout, "speechReplyTimeout"},
        {payment_texts::unreachable, "speechTefUnreachable"},
        {payment_texts::busy, "speechTefBusy"},
        {payment_texts::invalidReply, "speechInvalidReply"},
        {payment_texts::simulatedRefusal, "speechSimulatedRefusal"},
    };
    // Fixed texts must match exactly and are tried before the prefixes below, whose remainder
    // varies.
    for (const auto& entry : fixed) {
        if (shown == entry.text)
            return text(code, entry.id);
    }
    // Only the prefix is translated; the detail after it is put into the translated sentence
    // unchanged.
    if (shown.startsWith(payment_texts::communicationPrefix))
        return text(code, "speechCommunicationError").arg(shown.mid(payment_texts::communicationPrefix.size()));
    if (shown.startsWith(payment_texts::unexpectedPrefix))
        return text(code, "speechUnexpectedError").arg(shown.mid(payment_texts::unexpectedPrefix.size()));
    return shown;
}

// For example " Cart ", "" and "Ready?" become "Cart. Ready?". Text that already ended as a
// sentence gains no second stop, so results of this function can be passed through it again, as
// `_flush` does.
QString AudioGuide::sentences(const QStringList& parts)
{
    QString out;
    for (QString part : parts) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        if (!out.isEmpty())
            out += u' ';
        out += part;
        // `back()` needs a non-empty string, which the check above ensures. A part ending in a
        // colon is left open to lead into the next one.
        const QChar end = part.back();
        if (end != u'.' && end != u'!' && end != u'?' && end != u':')
            out += u'.';
    }
    return out;
}

}  // namespace zelbo
