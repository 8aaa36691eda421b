/*
 * Formats a random QUuid as lower-case text without braces.
 */
#include "core/uuid.h"

#include <QUuid>

namespace zelbo {

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

}  // namespace zelbo
