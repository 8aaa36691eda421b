/*
 * Turns date-times into ISO text or JSON null, and JSON values into compact text.
 */
#include "domain/models/json_helpers.h"

#include "core/date_time_text.h"

namespace zelbo::json {

nlohmann::ordered_json dateTime(const QDateTime& value)
{
    if (!value.isValid())
        return nullptr;
    return isoDateTimeText(value).toStdString();
}

nlohmann::ordered_json utcDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return nullptr;
    return utcIsoDateTimeText(value).toStdString();
}

std::string dumpText(const nlohmann::ordered_json& value)
{
    // The replace handler matters: by default dump throws on invalid UTF-8.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace zelbo::json
