// libFuzzer target: one line of outside text through the secret filter and the log's line cut.
// Checks that a known secret never survives and that the cut keeps a valid prefix.
#include "core/log.h"
#include "data/services/crash_reporting/secret_scrubber.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Built in place: the filter holds a mutex, so it cannot be moved out of a lambda.
const zelbo::SecretScrubber& scrubber()
{
    static const std::unique_ptr<zelbo::SecretScrubber> instance = [] {
        auto s = std::make_unique<zelbo::SecretScrubber>();
        s->addSecret(QStringLiteral("s3cr3t-object-store"));
        return s;
    }();
    return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string scrubbed = scrubber().scrub(text);
    if (scrubbed.find("s3cr3t-object-store") != std::string::npos)
        std::abort();
    const std::string cut = zelbo::log::clip(text, 64);
    if (size <= 64 ? cut != text : cut.compare(0, cut.find("… ("), text, 0, cut.find("… (")) != 0)
        std::abort();
    return 0;
}
