/*
 * Makes order numbers from the zelbo id, a dash and a suffix of random characters. The time and a
 * counter of calls within one second decide only how long the suffix is, not which characters it
 * holds. The generator remembers the last second and the counter between calls, and the free
 * function nextOrderNumber shares one process-wide generator.
 */
#include "domain/models/order_number.h"

#include "core/clock.h"

#include <QRandomGenerator>

namespace zelbo {

OrderNumberGenerator::OrderNumberGenerator(Draw draw) : _draw(std::move(draw))
{
    if (!_draw)
        _draw = [] { return static_cast<int>(QRandomGenerator::system()->bounded(64)); };
}

// Counts hexadecimal digits, at least one: 0 and 15 give 1, 16 gives 2, 256 gives 3.
int OrderNumberGenerator::characterCount(std::uint64_t n)
{
    int count = 1;
    while (n >= 16) {
        n /= 16;
        ++count;
    }
    return count;
}

QChar OrderNumberGenerator::_randomCharacter()
{
    // Starting at the rejected index 0 forces a first draw; a custom Draw must sooner or later
    // return an accepted index, or the loop never ends.
    int index = 0;
    // The alphabet's first character is rejected; out-of-range draws are treated the same way.
    while (index <= 0 || index >= static_cast<int>(orderNumberAlphabet.size()))
        index = _draw();
    return QLatin1Char(orderNumberAlphabet[static_cast<std::size_t>(index)]);
}

QString OrderNumberGenerator::nextSuffix(qint64 nowMsecsSinceEpoch)
{
    const qint64 elapsed = nowMsecsSinceEpoch - orderNumberEpochMsecs;
    // Rounded down, also for a clock set before the epoch.
    const qint64 seconds = elapsed >= 0 ? elapsed / 1000 : -((-elapsed + 999) / 1000);
    if (_previousSeconds == seconds) {
        ++_counter;
    } else {
        _counter = 0;
        _previousSeconds = seconds;
    }

    // The two fixed parts add 1 each. At second 100000000, seven hexadecimal digits, the first
    // suffix has 9 characters and the next one in that second has 10.
    int length = characterCount(6) + characterCount(0);
    if (_counter > 0)
        length += characterCount(static_cast<std::uint64_t>(_counter));
    // Negated as unsigned, because negating the smallest qint64 would overflow.
    const std::uint64_t magnitude =
        seconds >= 0 ? static_cast<std::uint64_t>(seconds) : 0 - static_cast<std::uint64_t>(seconds);
    length += characterCount(magnitude);

    QString suffix;
    suffix.reserve(length);
    for (int i = 0; i < length; ++i)
        suffix.append(_randomCharacter());
    return suffix;
}

QString OrderNumberGenerator::nextOrderNumber(const QString& zelboId, qint64 nowMsecsSinceEpoch)
{
    return zelboId + QLatin1Char('-') + nextSuffix(nowMsecsSinceEpoch);
}

OrderNumberGenerator& OrderNumberGenerator::processWide()
{
    static OrderNumberGenerator generator;
    return generator;
}

QString nextOrderNumber(const QString& zelboId)
{
    return OrderNumberGenerator::processWide().nextOrderNumber(zelboId, Clock::now().toMSecsSinceEpoch());
}

}  // namespace zelbo
