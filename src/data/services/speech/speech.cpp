/*
 * Keeps the volume within its range: at level 10, louder() returns 10 and notifies nobody.
 */
#include "data/services/speech/speech.h"

#include <algorithm>

namespace zelbo {

int Speech::_setLevel(int level)
{
    level = std::clamp(level, minLevel, maxLevel);
    if (level != _level) {
        // Stored first, because volumeChanged() overrides read volume().
        _level = level;
        volumeChanged();
    }
    return _level;
}

}  // namespace zelbo
