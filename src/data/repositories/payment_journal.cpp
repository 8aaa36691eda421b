/*
 * Keeps a crash-proof record of the payment in progress, so that a sale cut off by a stop of the
 * kiosk can still be reported. One file holds the current attempt: it is written when the payment
 * opens, rewritten with the TEF identifiers on approval and removed on close. An attempt file
 * found by reportInterruptedPayment is checked against the stored orders. If an order matches, the
 * file is just removed; otherwise the attempt is logged, sent to the crash reporter and moved to a
 * second file, a capped list of interrupted sales. Both files are replaced as a whole and synced
 * to disk.
 */
#include "data/repositories/payment_journal.h"

#include "core/clock.h"
#include "core/date_time_text.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/money.h"
#include "core/uuid.h"
#include "data/services/crash_reporting/crash_reporter.h"
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>


#include <algorithm>
#include <utility>

namespace zelbo {
namespace {

// A fixed name means one attempt at a time: opening another replaces the record of the one before.
constexpr const char* kAttemptFile = "zelbo-payment-attempt.json";
constexpr const char* kInterruptedFile = "zelbo-interrupted-sales.json";
// Bounds the list file, which is read and rewritten whole for each new entry.
constexpr std::size_t kInterruptedKept = 50;

using json = nlohmann::ordered_json;

std::string text(const QString& value) { return value.toStdString(); }

// A rename or removal reaches the disk only with its folder.
void syncFolder(const QString& folder)
{
    platform::syncFolder(folder.toStdString());
}

// Writes `content` in place of the file at `path` so that a crash leaves either the old or the new
// content, synced to disk.
bool writeDurably(const QString& path, const QByteArray& content)
{
    // QSaveFile writes to a temporary file and renames it over the target in commit(). If opening
    // or writing fails, commit() is not reached and the old content stays.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        log::line("⚠️  Payment journal not written (" + text(path) + "): " + text(file.errorString()));
        return false;
    }
    syncFolder(QFileInfo(path).absolutePath());
    return true;
}

// Missing and null both mean "not given". Any other type throws, which makes the caller treat the
// whole entry as unreadable instead of working with half of it.
std::optional<QString> optionalText(const json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw ZelboException(std::string("journal field \"") + key + "\" is not a text");
    return QString::fromStdString(found->get<std::string>());
}

// The transaction's identifiers: enough for the shop to find it on the TEF terminal, no card data.
json tefIdentifiers(const TefTransacaoData& tef)
{
    json out{{"resultadoTransacao", text(tef.resultadoTransacao)},
             {"mensagemResultado", text(tef.mensagemResultado)}};
    // Absent values leave their key out instead of writing null, so every member of the result is
    // a text. reportInterruptedPayment relies on that when it reads each one as a string.
    const auto add = [&out](const char* key, const std::optional<QString>& value) {
        if (value)
            out[key] = text(*value);
    };
    add("nsuTransacao", tef.nsuTransacao);
    add("codigoAutorizacao", tef.codigoAutorizacao);
    add("sequencial", tef.sequencial);
    add("nomeBandeira", tef.nomeBandeira);
    add("nomeProvedor", tef.nomeProvedor);
    add("dataHoraTransacao", tef.dataHoraTransacao);
    add("valorTotal", tef.valorTotal);
    return out;
}

// Tells three cases apart: no file gives nothing, a good file gives the attempt, and a file that
// cannot be opened or parsed gives an attempt with readable = false. The last must not look like
// "no attempt", or an interrupted sale would go unreported.
std::optional<PaymentAttempt> readAttempt(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw ZelboException(text(file.errorString()));
        const QByteArray content = file.readAll();
        return PaymentAttempt::fromJson(json::parse(content.cbegin(), content.cend()));
    } catch (const std::exception& error) {
        log::line("❌ Payment journal unreadable (" + text(path) + "): " + log::describe(error));
        PaymentAttempt unknown;
        unknown.readable = false;
        // The start time inside the file is lost, so the file's last change stands in for it.
        unknown.startedAt = QFileInfo(path).lastModified();
        return unknown;
    }
}

}  // namespace

// Copies what is needed out of the cart, so the record does not depend on the cart afterwards. The
// amount is taken as given, not summed from the lines.
PaymentAttempt PaymentAttempt::of(double amount, PaymentMethodType method, const QList<CartItem>& cart)
{
    PaymentAttempt attempt;
    attempt.id = newUuid();
    attempt.amount = amount;
    attempt.method = method;
    attempt.startedAt = Clock::now();
    for (const CartItem& item : cart)
        attempt.lines.push_back({item.product().id(), item.product().name(), item.quantity(), item.unitPrice(),
                                 item.observations()});
    return attempt;
}

// Missing observations and a missing TEF transaction are written as null, which fromJson reads
// back as empty optionals. The start time is stored in UTC.
nlohmann::ordered_json PaymentAttempt::toJson() const
{
    json lineArray = json::array();
    for (const Line& line : lines) {
        lineArray.push_back({{"product_id", text(line.productId)},
                             {"name", text(line.name)},
                             {"quantity", line.quantity},
                             {"unit_price", line.unitPrice},
                             {"observations", line.observations ? json(text(*line.observations)) : json(nullptr)}});
    }
    return json{{"id", text(id)},
                {"amount", amount},
                {"method", text(paymentMethodTypeText(method))},
                {"started_at", text(utcIsoDateTimeText(startedAt))},
                {"lines", std::move(lineArray)},
                {"tef", tef ? tefIdentifiers(*tef) : json(nullptr)}};
}

// Amount, method and start time are required, and their absence throws, because the sale can
// neither be looked up nor described without them. Id, lines and TEF data may be missing.
PaymentAttempt PaymentAttempt::fromJson(const nlohmann::json& object)
{
    if (!object.is_object())
        throw ZelboException("journal entry is not a JSON object");
    PaymentAttempt attempt;
    // Must come before the required fields are checked: the marker that keepAsInterrupted writes
    // for an unreadable attempt has only a start time, and would fail those checks.
    if (object.value("unreadable", false)) {
        attempt.readable = false;
        const auto written = parseIsoDateTime(optionalText(object, "started_at").value_or(QString()));
        attempt.startedAt = written ? written->toLocalTime() : QDateTime();
        return attempt;
    }
    attempt.id = optionalText(object, "id").value_or(QString());
    const auto amount = object.find("amount");
    if (amount == object.end() || !amount->is_number())
        throw ZelboException("journal entry has no amount");
    attempt.amount = amount->get<double>();
    const auto method = paymentMethodTypeFromText(optionalText(object, "method").value_or(QString()));
    if (!method)
        throw ZelboException("journal entry has no payment method");
    attempt.method = *method;
    const auto started = parseIsoDateTime(optionalText(object, "started_at").value_or(QString()));
    if (!started)
        throw ZelboException("journal entry has no start time");
    // Stored in UTC, held in local time in memory.
    attempt.startedAt = started->toLocalTime();
    if (const auto lines = object.find("lines"); lines != object.end() && lines->is_array()) {
        for (const auto& line : *lines) {
            if (!line.is_object())
                continue;
            Line read;
            read.productId = optionalText(line, "product_id").value_or(QString());
            read.name = optionalText(line, "name").value_or(QString());
            // The defaults apply only to missing members; a member of the wrong type throws and
            // makes the entry unreadable.
            read.quantity = line.value("quantity", qint64(0));
            read.unitPrice = line.value("unit_price", 0.0);
            read.observations = optionalText(line, "observations");
            attempt.lines.push_back(std::move(read));
        }
    }
    // A null here leaves the attempt without TEF data, meaning that no approval was recorded
    // before the stop.
    if (const auto tef = object.find("tef"); tef != object.end() && tef->is_object()) {
        TefTransacaoData data;
        data.resultadoTransacao = optionalText(*tef, "resultadoTransacao").value_or(QString());
        data.mensagemResultado = optionalText(*tef, "mensagemResultado").value_or(QString());
        data.nsuTransacao = optionalText(*tef, "nsuTransacao");
        data.codigoAutorizacao = optionalText(*tef, "codigoAutorizacao");
        data.sequencial = optionalText(*tef, "sequencial");
        data.nomeBandeira = optionalText(*tef, "nomeBandeira");
        data.nomeProvedor = optionalText(*tef, "nomeProvedor");
        data.dataHoraTransacao = optionalText(*tef, "dataHoraTransacao");
        data.valorTotal = optionalText(*tef, "valorTotal");
        attempt.tef = std::move(data);
    }
    return attempt;
}

// One line for logs and reports. With TEF data whose only filled field is nsu "42" it ends in ";
// TEF: nsu 42"; with none of the listed fields filled it ends in "; TEF: approved", so an approval
// shows even without identifiers.
QString PaymentAttempt::summary() const
{
    const QString when = startedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!readable)
        return QStringLiteral("an unreadable payment journal entry written ") + when;
    QString line = formatMoney(amount) + QStringLiteral(" by ") + paymentMethodTypeText(method)
                   + QStringLiteral(", started ") + when;
    if (!tef)
        return line + QStringLiteral("; no TEF transaction recorded");
    QStringList parts;
    const auto add = [&parts](const char* label, const std::optional<QString>& value) {
        if (value && !value->isEmpty())
            parts.append(QLatin1String(label) + QLatin1Char(' ') + *value);
    };
    add("nsu", tef->nsuTransacao);
    add("authorization", tef->codigoAutorizacao);
    add("sequencial", tef->sequencial);
    if (tef->nomeBandeira && !tef->nomeBandeira->isEmpty())
        parts.append(*tef->nomeBandeira);
    return line + QStringLiteral("; TEF: ") + (parts.isEmpty() ? QStringLiteral("approved") : parts.join(QStringLiteral(", ")));
}

PaymentJournal::PaymentJournal(QString folder) : _folder(std::move(folder)) {}

QString PaymentJournal::attemptPath() const { return QDir(_folder).filePath(QLatin1String(kAttemptFile)); }
QString PaymentJournal::interruptedPath() const { return QDir(_folder).filePath(QLatin1String(kInterruptedFile)); }

// Replaces any earlier attempt, in memory and on disk. The copy in memory is set even if the write
// fails, so approved() can still write the complete record later.
void PaymentJournal::open(const PaymentAttempt& attempt)
{
    _open = attempt;
    // QSaveFile does not create folders, so the folder has to exist before the write.
    QDir().mkpath(_folder);
    writeDurably(attemptPath(), QByteArray::fromStdString(attempt.toJson().dump()));
}

// Needs a preceding open(); without one there is no attempt to add to and the call does nothing.
// The whole file is rewritten, so a crash leaves the attempt either with or without its TEF data,
// not with part of it.
void PaymentJournal::approved(const TefTransacaoData& tef)
{
    if (!_open)
        return;
    _open->tef = tef;
    writeDurably(attemptPath(), QByteArray::fromStdString(_open->toJson().dump()));
}

// Works on the file even when nothing is open in memory, as after a restart, when
// reportInterruptedPayment closes an attempt that an earlier run opened.
void PaymentJournal::close()
{
    _open.reset();
    if (QFile::exists(attemptPath())) {
        if (!QFile::remove(attemptPath()))
            log::line("⚠️  Payment journal not closed: cannot remove " + text(attemptPath()));
        syncFolder(_folder);
    }
}

// Reads the disk, not the attempt in memory. Call it before the next open(), which would overwrite
// what an earlier run left behind.
std::optional<PaymentAttempt> PaymentJournal::leftOpen() const { return readAttempt(attemptPath()); }

// Newest first, as keepAsInterrupted inserts at the front. A missing file means no sales; entries
// are parsed one by one, so a bad one is logged and skipped while the others are still returned.
std::vector<PaymentAttempt> PaymentJournal::interruptedSales() const
{
    QFile file(interruptedPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray content = file.readAll();
    const json list = json::parse(content.cbegin(), content.cend(), nullptr, false);
    std::vector<PaymentAttempt> sales;
    if (!list.is_array()) {
        log::line("❌ Interrupted sales unreadable (" + text(interruptedPath()) + ")");
        return sales;
    }
    for (const auto& entry : list) {
        try {
            sales.push_back(PaymentAttempt::fromJson(entry));
        } catch (const std::exception& error) {
            log::line("❌ Interrupted sale unreadable: " + log::describe(error));
        }
    }
    return sales;
}

// Adds the attempt at the front and cuts the list at its end: with 50 sales kept, the new one
// makes 51 and the oldest is dropped. If the list cannot be written, the attempt file stays and is
// found again at the next look.
void PaymentJournal::keepAsInterrupted(const PaymentAttempt& attempt)
{
    std::vector<PaymentAttempt> sales = interruptedSales();
    sales.insert(sales.begin(), attempt);
    if (sales.size() > kInterruptedKept)
        sales.resize(kInterruptedKept);
    json list = json::array();
    for (const PaymentAttempt& sale : sales) {
        // An unreadable attempt has no real amount or method to store, so only a marker and its
        // time are kept.
        if (sale.readable)
            list.push_back(sale.toJson());
        else
            list.push_back({{"unreadable", true}, {"started_at", text(utcIsoDateTimeText(sale.startedAt))}});
    }
    // Kept first, then the attempt is let go: a crash in between reports it twice, never not at all.
    if (writeDurably(interruptedPath(), QByteArray::fromStdString(list.dump())))
        close();
}

// Empties only the list; an attempt file still present is left alone.
void PaymentJournal::clearInterruptedSales()
{
    QFile::remove(interruptedPath());
    syncFolder(_folder);
}

// Both pointers are taken by value so that the journal and the database stay alive while the
// coroutine waits for the look-up.
QCoro::Task<void> reportInterruptedPayment(std::shared_ptr<PaymentJournal> journal,
                                           std::shared_ptr<db::AppDatabase> database)
{
    if (!journal)
        co_return;
    const std::optional<PaymentAttempt> attempt = journal->leftOpen();
    if (!attempt)
        co_return;
    try {
        // An unreadable attempt has no amount to search by, and without a database there is
        // nowhere to look; both go straight to the report.
        if (attempt->readable && database) {
            // Died between the order's commit and the journal's close: the sale is safe.
            auto looking = database->hasOrderSince(attempt->startedAt.toSecsSinceEpoch(), attempt->amount);
            if (co_await looking) {
                log::line("✅ Payment of " + text(attempt->summary()) + " was recorded as an order before the "
                          "kiosk stopped");
                // Removes the attempt file, so the next start does not examine this payment again.
                journal->close();
                co_return;
            }
        }
    } catch (const std::exception& error) {
        // Reported as interrupted: better once too often than a sale nobody hears of.
        log::line("⚠️  Could not look for the interrupted payment's order: " + log::describe(error));
    }
    log::line("❌ Interrupted sale: " + text(attempt->summary())
              + ". The kiosk stopped before its order was recorded: check the TEF terminal");
    QVariantMap extra{
        {QStringLiteral("amount"), attempt->amount},
        {QStringLiteral("payment_method"), paymentMethodTypeText(attempt->method)},
        {QStringLiteral("started_at"), utcIsoDateTimeText(attempt->startedAt)},
        {QStringLiteral("summary"), attempt->summary()},
    };
    // Each identifier becomes its own field with a prefix: "nsuTransacao" is sent as
    // "tef_nsuTransacao".
    if (attempt->tef) {
        const json identifiers = tefIdentifiers(*attempt->tef);
        for (const auto& [key, value] : identifiers.items())
            extra.insert(QStringLiteral("tef_") + QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
    }
    CrashReporter::instance().captureMessage(QStringLiteral("Interrupted sale"), QStringLiteral("error"), extra);
    // Comes after the report: if the kiosk stops in between, the attempt file is still there and
    // the sale is reported again.
    journal->keepAsInterrupted(*attempt);
}

}  // namespace zelbo
