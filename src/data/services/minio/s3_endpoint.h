#pragma once
// Where the object store listens: the endpoint text of the configuration, parsed and checked.

#include <QString>

#include <optional>

namespace zelbo {

// The endpoint text split into host and port, before any check.
struct ParsedEndpoint {
    QString host;
    std::optional<qint64> port;  // absent when no port was written or it is not an integer

    bool operator==(const ParsedEndpoint&) const = default;
};

// Splits an endpoint such as "https://minio.example.com:9000": the scheme prefix is dropped (it
// never decides TLS), the first ':'-piece is the host, the second read as a decimal port.
ParsedEndpoint parseEndpoint(const QString& endpoint);

// A checked server address: a valid domain name or IPv4 address and a port in 0-65535.
class S3Endpoint {
public:
    // Throws ZelboException for a host that is not a domain name or IP address, or a bad port.
    // Without a port, 443 is used with TLS and 80 without.
    S3Endpoint(const QString& host, std::optional<qint64> port, bool useSSL);

    const QString& host() const { return _host; }
    int port() const { return _port; }
    bool useSSL() const { return _useSSL; }
    QString scheme() const;
    // The Host header value: the host, plus ":port" when the port is not the scheme's default.
    QString hostHeader() const;

private:
    QString _host;
    int _port;
    bool _useSSL;
};

// True for a name made of dot-separated labels of letters, digits and inner hyphens
// (at most 63 characters each, 253 in all), whose last label is not all digits.
bool isValidDomainName(const QString& host);
// True for a dotted-quad IPv4 address.
bool isValidIpv4Address(const QString& host);

}  // namespace zelbo
