#pragma once
// The per-kiosk order number: the kiosk id, a hyphen and a short random suffix.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace zelbo {

// The 64 characters a suffix is drawn from, in this order; the first one ('0') is never used.
inline constexpr std::string_view orderNumberAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_-";

// The instant (ms after the Unix epoch) from which the suffix counts its seconds.
inline constexpr qint64 orderNumberEpochMsecs = 1459707606518;

// Makes order-number suffixes. Only the suffix's length carries information: one character each for
// the numbers 6 and 0, one per hexadecimal digit of a same-second counter when it is above 0, and one
// per hexadecimal digit of the seconds since orderNumberEpochMsecs. Every character is random.
// Not thread-safe: used from the event loop.
class OrderNumberGenerator {
public:
    // Returns a number from 0 to 63, uniformly.
    using Draw = std::function<int()>;

    // `draw` defaults to the process's secure random generator.
    explicit OrderNumberGenerator(Draw draw = {});

    // The suffix for an order numbered at `nowMsecsSinceEpoch`; updates the same-second counter.
    QString nextSuffix(qint64 nowMsecsSinceEpoch);

    // zelboId + "-" + nextSuffix(nowMsecsSinceEpoch).
    QString nextOrderNumber(const QString& zelboId, qint64 nowMsecsSinceEpoch);

    // How many characters stand for `n`: its count of hexadecimal digits, at least 1.
    static int characterCount(std::uint64_t n);

    // The generator whose seconds and counter live for the whole process.
    static OrderNumberGenerator& processWide();

private:
    QChar _randomCharacter();

    Draw _draw;
    std::optional<qint64> _previousSeconds;
    qint64 _counter = 0;
};

// The next order number of this kiosk, numbered now (Clock::now()) by the process-wide generator.
QString nextOrderNumber(const QString& zelboId);

}  // namespace zelbo
