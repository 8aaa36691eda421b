/*
 * Pulls single values out of S3 XML answers; a body without the wanted element gives an empty code
 * or the default region, not an exception.
 */
#include "data/services/minio/s3_xml.h"

#include <QXmlStreamReader>

namespace zelbo::s3 {

QString errorCode(const QByteArray& body)
{
    QXmlStreamReader xml(body);
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("Code"))
            return xml.readElementText();
        // Error is entered rather than skipped, so its children are read next; other elements are
        // passed over whole.
        if (xml.name() != QLatin1String("Error"))
            xml.skipCurrentElement();
    }
    return {};
}

QString regionFromLocation(const QByteArray& body)
{
    QXmlStreamReader xml(body);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("LocationConstraint"))
        return defaultRegion;
    const QString region = xml.readElementText().trimmed();
    if (region.isEmpty())
        return defaultRegion;
    if (region == QLatin1String("EU"))
        return QStringLiteral("eu-west-1");
    return region;
}

}  // namespace zelbo::s3
