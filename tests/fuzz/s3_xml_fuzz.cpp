// libFuzzer target: a body the S3 server answers with, read as an error body and as a bucket
// location. A location always names a region.
#include "data/services/minio/s3_xml.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)zelbo::s3::errorCode(body);
    const QString region = zelbo::s3::regionFromLocation(body);
    if (region.isEmpty() || region != region.trimmed())
        __builtin_trap();
    return 0;
}
