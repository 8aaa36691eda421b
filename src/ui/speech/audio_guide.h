#pragma once
// Audio guidance: the kiosk speaks its pages, the focused control and every change a customer who
// cannot see the screen needs to hear, in the language on screen.

#include "core/provider_scope.h"
#include "domain/models/cart_item.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

class QKeyEvent;

namespace zelbo {

class CustomerAids;
class Language;
class Speech;

// `AudioGuide { window: app; page: navigator.currentItem }`, declared once in the shell. Speaks
// through the container's voice (speechProvider) while `CustomerAids.audioGuidance` is on:
//  - the introduction when guidance turns on, and again in the new language when it changes;
//  - each page's title when it opens, with what the page is about (the detail's description and
//    total, the cart's lines and total, the payment's total and methods);
//  - the focused control: its name, its role and its state (selected, unavailable; a product's
//    price; the cart line it belongs to);
//  - the detail's quantity with the new total, the cart's changes with its total, and on the
//    payment page every status as it changes and the result (the order number spelled);
//  - `prompt`, a question shown over the page, when it appears.
// What one turn of the event loop brings is said as one utterance, so a key that opens a page and
// moves the focus is heard whole; a new utterance interrupts the one being spoken.
// Keys (the window's, before its items): on the welcome page any navigation key (Tab, Shift+Tab, an
// arrow) turns guidance on and still moves the focus; while on, 5 or F5 says the last utterance
// again and + / - make the voice louder / quieter (in a text field 5, + and - are typed; F5 still
// repeats). Turning guidance off (the next customer) silences the voice. Lives on the event loop's
// thread.
class AudioGuide : public EntryWatcher {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(QQuickItem* page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY promptChanged)

public:
    // What a key does while guidance is on.
    enum class KeyAction { None, Repeat, Louder, Quieter };

    explicit AudioGuide(QObject* parent = nullptr);
    ~AudioGuide() override;

    void componentComplete() override;

    QQuickWindow* window() const { return _window; }
    void setWindow(QQuickWindow* window);
    QQuickItem* page() const { return _page; }
    void setPage(QQuickItem* page);
    const QString& prompt() const { return _prompt; }
    void setPrompt(const QString& prompt);

    // The last utterance handed to the voice (what the repeat key says again).
    const QString& lastUtterance() const { return _last; }

    // Tab, Shift+Tab or an arrow key, without Ctrl or Alt.
    static bool isNavigationKey(const QKeyEvent& key);
    // The guidance key a press is, while guidance is on; `typing` when a text field has the focus.
    static KeyAction actionOf(const QKeyEvent& key, bool typing);
    // The introduction in a language ("pt", "es", "en").
    static QString introduction(const QString& languageCode);
    // A control as a person hears it: its name (money in words), role and state; empty for an item
    // without a name.
    static QString describe(QQuickItem* item, const QString& languageCode);
    // A status or error text of the payment in a language: the fixed texts translated, anything
    // else (a refusal's reason from the card network) as it is.
    static QString paymentText(const QString& text, const QString& languageCode);
    // Texts said one after another, each ending as a sentence.
    static QString sentences(const QStringList& parts);

signals:
    void windowChanged();
    void pageChanged();
    void promptChanged();

protected:
    Subscription subscribe(ProviderContainer& container) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _on() const;
    void _guidanceChanged();
    void _languageChanged();
    void _focusChanged();
    void _schedule();
    void _flush();
    void _say(const QString& text);
    void _attachPage();
    QString _pageAnnouncement(const QString& code) const;
    QString _focusAnnouncement(QQuickItem* item, const QString& code);
    void _detailChanged();
    void _cartChanged();
    void _paymentChanged();

    std::shared_ptr<Speech> _speech;
    QPointer<QQuickWindow> _window;
    QPointer<QQuickItem> _page;
    QString _prompt;
    QPointer<CustomerAids> _aids;
    QPointer<Language> _language;
    QTimer _flushTimer;

    // What the next flush says.
    bool _introPending = false;
    bool _pagePending = false;
    bool _focusPending = false;
    QStringList _pending;

    QPointer<QQuickItem> _lastFocus;
    QPointer<QQuickItem> _lastCartLine;
    QString _last;
    QString _lastCode;

    // The page's watchers and what they showed when last heard.
    std::vector<QMetaObject::Connection> _pageConnections;
    qint64 _detailQuantity = 0;
    QList<CartItem> _cartLines;
    struct PaymentSnapshot {
        int view = 0;
        QString status;
        QString error;
        QString orderNumber;
        bool operator==(const PaymentSnapshot&) const = default;
    };
    PaymentSnapshot _payment;
};

}  // namespace zelbo
