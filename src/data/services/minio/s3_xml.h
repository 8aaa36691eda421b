#pragma once
// Readers of the S3 server's XML answers: error bodies and bucket locations.

#include <QByteArray>
#include <QString>

namespace zelbo::s3 {

// The region a bucket is in when the server names none.
inline const QString defaultRegion = QStringLiteral("us-east-1");

// The S3 error code of an XML error body ("NoSuchKey", "SignatureDoesNotMatch"...), if any.
QString errorCode(const QByteArray& body);

// The region named by a GetBucketLocation body; empty means us-east-1, "EU" the old eu-west-1.
QString regionFromLocation(const QByteArray& body);

}  // namespace zelbo::s3
