#pragma once
// TProxyRules: which proxy an address goes through, read from the
// environment variables curl and wget read:
//
//   http_proxy               http addresses (lower case only: a CGI program
//                            gets the request's "Proxy:" header as
//                            HTTP_PROXY, which must not steer it)
//   https_proxy, HTTPS_PROXY https addresses
//   ftp_proxy, FTP_PROXY     ftp addresses
//   all_proxy, ALL_PROXY     any address the scheme's own variable leaves out
//   no_proxy, NO_PROXY       the hosts reached directly
//
// The lower-case name wins where both are set. A proxy is written
// "http://user:password@host:port" or "host:port"; without a port it is 1080,
// curl's default. Only http:// proxies are spoken to: another scheme
// (socks5://, https://) gives a TProxy whose Unsupported is set, so a
// download fails clearly rather than going around the proxy.
//
// no_proxy is a list separated by commas (or blanks): "*" alone names every
// host; a name matches itself and every host under it ("example.com" and
// ".example.com" both match "a.example.com"); "host:port" matches that port
// only; an IP address (IPv6 with or without brackets) matches itself, and
// "address/bits" a whole network. Host names compare without case.
//
// The environment is read once by the caller and handed in; the rules are a
// plain value, copied with the settings that hold them.

#include <QHash>
#include <QList>
#include <QString>

namespace flk {

struct TProxy {
    QString Host;         // empty: no proxy (direct); an IPv6 literal has no brackets
    QString Port;
    QString User, Password;  // percent-decoded; empty when the address gives none
    bool Unsupported = false;  // a proxy scheme this program does not speak
    QString Scheme;            // as written ("http" when none)

    bool Direct() const { return Host.isEmpty() && !Unsupported; }
    bool HasCredentials() const { return !User.isEmpty(); }
    // "host:port" for texts the user sees: never the credentials.
    QString Display() const;
};

class TProxyRules {
public:
    using TEnvironment = QHash<QString, QString>;

    TProxyRules() = default;
    explicit TProxyRules(const TEnvironment& environment);
    // The variables above from the running program's environment.
    static TProxyRules FromProcessEnvironment();

    // The proxy for an absolute address, or a direct TProxy.
    TProxy ProxyFor(const QString& url) const;
    // True when no_proxy sends host (and port) straight to the server.
    bool Bypassed(const QString& host, const QString& port) const;
    bool Empty() const { return m_http.isEmpty() && m_https.isEmpty() && m_ftp.isEmpty() && m_all.isEmpty(); }

    // A proxy address read as curl reads it ("host", "host:port",
    // "scheme://user:password@host:port/").
    static TProxy Parse(const QString& address);

private:
    struct Pattern {
        QString Host;        // lower case, no leading dot, no brackets
        QString Port;        // empty: any port
        QByteArray Address;  // an IP address's bytes (4 or 16); empty for a name
        int Bits = -1;       // network prefix length; -1 for the whole address
    };
    static bool ReadPattern(QString text, Pattern& out);
    static bool Matches(const Pattern& p, const QString& host, const QByteArray& address, const QString& port);

    QString m_http, m_https, m_ftp, m_all;
    bool m_noProxyAll = false;
    QList<Pattern> m_noProxy;
};

} // namespace flk
