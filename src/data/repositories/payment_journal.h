#pragma once
// The payment journal: a small file beside the database that says a payment is under way, so that
// a kiosk that dies between the TEF approval and the order's commit (a power cut, a crash) can tell
// the shop at its next start instead of losing the sale silently.

#include "data/database/app_database.h"
#include "data/services/tef/tef_models.h"
#include "domain/models/cart_item.h"
#include "domain/models/payment_method.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace zelbo {

// One payment as the journal keeps it: what was sold, for how much, how, when, and what the TEF
// service said about the transaction once it answered (its identifiers only, never card data).
struct PaymentAttempt {
    struct Line {
        QString productId;
        QString name;
        qint64 quantity = 0;
        double unitPrice = 0;
        std::optional<QString> observations;
        bool operator==(const Line&) const = default;
    };

    QString id;
    double amount = 0;
    PaymentMethodType method = PaymentMethodType::creditCard;
    QDateTime startedAt;
    std::vector<Line> lines;
    std::optional<TefTransacaoData> tef;
    // False for a journal entry that could not be read: nothing is known but that it was there.
    bool readable = true;

    static PaymentAttempt of(double amount, PaymentMethodType method, const QList<CartItem>& cart);
    // The journal's JSON form and back; fromJson throws ZelboException on a form it cannot read.
    nlohmann::ordered_json toJson() const;
    static PaymentAttempt fromJson(const nlohmann::json& object);
    // One line for the log and the status page: "R$ 38.70 by credit_card, started 2025-03-07 11:05:09; TEF:
    // nsu 000123, authorization A1B2C3, sequencial 42, VISA" (or "; no TEF transaction recorded").
    QString summary() const;

    bool operator==(const PaymentAttempt&) const = default;
};

// The journal of one kiosk: the open attempt (at most one: a kiosk takes one payment at a time)
// and the interrupted sales found at start-up, kept for the status page until an operator has
// checked them. Every write reaches the disk before it returns (written to a temporary file,
// synced, renamed over the old one), so what the journal says survives the power cut it is for.
// Writes that fail are logged, never thrown: a payment is not refused for its journal. UI thread.
class PaymentJournal {
public:
    // Keeps its files in `folder` (the database's).
    explicit PaymentJournal(QString folder);

    // A payment is about to be asked of the TEF service.
    void open(const PaymentAttempt& attempt);
    // The TEF service approved the open attempt: its transaction is kept with it.
    void approved(const TefTransacaoData& tef);
    // The open attempt ended (its order is recorded, or the payment failed): nothing to report.
    void close();

    // The attempt a previous run left open, if any (an unreadable file is logged and counts as one
    // with nothing known but that it was there).
    std::optional<PaymentAttempt> leftOpen() const;
    // Moves the attempt left open to the interrupted sales (the newest 50 are kept).
    void keepAsInterrupted(const PaymentAttempt& attempt);
    // The interrupted sales not yet checked, newest first.
    std::vector<PaymentAttempt> interruptedSales() const;
    // An operator has checked them on the TEF terminal.
    void clearInterruptedSales();

    QString attemptPath() const;
    QString interruptedPath() const;

private:
    std::optional<PaymentAttempt> _open;
    QString _folder;
};

// At start-up: an attempt the previous run left open is reported (a log line, an error event to
// the crash-report server) and kept for the status page, unless its order was recorded after all
// (the run died between the commit and the journal's close). Never fails.
QCoro::Task<void> reportInterruptedPayment(std::shared_ptr<PaymentJournal> journal,
                                           std::shared_ptr<db::AppDatabase> database);

}  // namespace zelbo
