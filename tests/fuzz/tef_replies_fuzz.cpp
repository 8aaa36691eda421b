// libFuzzer target: the body of a 2xx answer of the TEF service, read as the client reads it (a JSON
// object or nothing), then through every reply record. A refusal is a TefFormatError and nothing else.
#include "data/services/tef/tef_errors.h"
#include "data/services/tef/tef_models.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

namespace {

using namespace zelbo;

template <typename Reply>
void read(const nlohmann::json& object)
{
    try {
        (void)Reply::fromJson(object);
    } catch (const TefFormatError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const nlohmann::json document = nlohmann::json::parse(data, data + size, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return 0;
    read<TefResponse>(document);
    read<TefStatusResponse>(document);
    read<TefHealthResponse>(document);
    try {
        const TefPagamentoResponse reply = TefPagamentoResponse::fromJson(document);
        // The transaction is stored in its JSON form: reading that back must give the same record.
        if (reply.tef
            && TefTransacaoData::fromJson(nlohmann::json::parse(reply.tef->toJsonText().toStdString())) != *reply.tef)
            __builtin_trap();
    } catch (const TefFormatError&) {
    }
    return 0;
}
