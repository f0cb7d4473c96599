// The HTTP client through a proxy: the test proxy in front of lighttpd (plain
// and TLS), and the proxy's ways of saying no.
#include "FileStream.h"
#include "HttpProt.h"
#include "LoopbackHttpd.h"
#include "NetTestUtil.h"
#include "TestHttpProxy.h"
#include "QtPrint.h"
#include "TlsCertificates.h"
#include "WSocket.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

using namespace flk;
using flk::test::LoopbackHttpd;
using flk::test::TestHttpProxy;
using flk::test::TlsCertificates;

namespace {

const QByteArray kAuth = "Proxy-Authorization: Basic " + QByteArray("alice:s3cret pw").toBase64() + "\r\n";

class HttpProxyTest : public ::testing::Test {
protected:
    HttpProxyTest()
        : server({}, {certs.PemFile(TlsCertificates::Good), certs.PemFile(TlsCertificates::OtherHost)})
    {
        certs.TrustTestAuthority();
    }

    void SetUp() override
    {
        ASSERT_TRUE(certs.IsValid()) << certs.ErrorText().toStdString();
        ASSERT_TRUE(server.IsRunning()) << server.ErrorText().toStdString();
        content = QByteArray(200'000, 'x');
        for (int i = 0; i < content.size(); ++i)
            content[i] = static_cast<char>(i * 7 % 251);
        server.AddFile("files/f.bin", content);
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [this] { http.AbortRequest(); });
        // Whatever the client says or shows: the password must not be in it.
        http.OnCommand = [this](THttpCli*, QString& line) { commands << line; };
        http.OnHeaderData = [this](THttpCli* c) { shown << c->CurrentLine(); };
    }

    void UseProxy(const QString& address, const QString& noProxy = {})
    {
        http.ProxyRules = TProxyRules({{"http_proxy", address}, {"https_proxy", address}, {"no_proxy", noProxy}});
    }

    // GET into a file; "ok" or "status reason", and the file's bytes in got.
    QString Download(const QString& url)
    {
        TFileStream file(dir.filePath("local.bin"));
        file.Create();
        http.URL = url;
        http.ReceiveStream = &file;
        watchdog.start(15000);
        QString result = "ok";
        try {
            http.GetSync();
        } catch (const EHttpException& e) {
            result = QString("%1 %2").arg(e.ErrorCode()).arg(e.Message());
        }
        watchdog.stop();
        http.ReceiveStream = nullptr;
        file.close();
        QFile f(dir.filePath("local.bin"));
        f.open(QIODevice::ReadOnly);
        got = f.readAll();
        shown << result << http.ResponseReason();
        return result;
    }

    bool PasswordShown() const
    {
        for (const QString& line : shown + commands) {
            if (line.contains("s3cret") && !line.startsWith("Proxy-Authorization: Basic "))
                return true;
        }
        return false;
    }

    TlsCertificates certs;
    LoopbackHttpd server;
    THttpCli http;
    QTemporaryDir dir;
    QTimer watchdog;
    QByteArray content, got;
    QStringList commands, shown;
};

TEST_F(HttpProxyTest, PlainHttpGoesInAbsoluteFormWithCredentialsOnlyToTheProxy)
{
    TestHttpProxy proxy;
    proxy.RequireCredentials("alice", "s3cret pw");
    UseProxy("http://alice:s3cret%20pw@127.0.0.1:" + QString::number(proxy.Port()));

    const QString url = QString("http://localhost:%1/files/f.bin").arg(server.Port());
    EXPECT_EQ(Download(url), "ok");
    EXPECT_EQ(got, content);
    EXPECT_EQ(http.CurrentProxy().Display(), "127.0.0.1:" + QString::number(proxy.Port()));

    ASSERT_EQ(proxy.Received().size(), 1);
    const QByteArray host = "localhost:" + QByteArray::number(server.Port());
    // The port stays in the address the proxy is asked for.
    EXPECT_EQ(proxy.Received()[0], "GET http://" + host + "/files/f.bin HTTP/1.0\r\nHost: " + host + "\r\n" + kAuth + "\r\n");
    ASSERT_EQ(proxy.Forwarded().size(), 1);
    EXPECT_FALSE(proxy.Forwarded()[0].contains("Proxy-Authorization"));
    EXPECT_FALSE(PasswordShown());
}

TEST_F(HttpProxyTest, HttpsRunsInATunnelVerifiedAgainstTheServer)
{
    TestHttpProxy proxy;
    proxy.RequireCredentials("alice", "s3cret pw");
    // The proxy by name, the server by address: the certificate must be the
    // server's, for the server's name.
    UseProxy("alice:s3cret%20pw@localhost:" + QString::number(proxy.Port()));

    EXPECT_EQ(Download(server.TlsUrl("files/f.bin")), "ok");
    EXPECT_EQ(got, content);
    ASSERT_EQ(proxy.Received().size(), 1);
    const QByteArray target = "127.0.0.1:" + QByteArray::number(server.TlsPort());
    EXPECT_EQ(proxy.Received()[0], "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n" + kAuth + "\r\n");
    EXPECT_TRUE(http.CtrlSocket()->TlsFailure().isEmpty());

    // A certificate for another host is refused through the tunnel as
    // without one, in the server's name.
    EXPECT_EQ(Download(server.TlsUrl("files/f.bin", 1)),
              "404 Secure connection failed: the server's certificate is for another host name, not 127.0.0.1");
    EXPECT_FALSE(PasswordShown());

    // A redirection from https to http leaves the tunnel for the absolute form.
    EXPECT_EQ(Download(server.TlsUrl("tohttp/files/f.bin")), "ok");
    EXPECT_EQ(got, content);
    EXPECT_TRUE(proxy.Received().last().startsWith("GET http://127.0.0.1:" + QByteArray::number(server.Port())
                                                   + "/files/f.bin HTTP/1.0\r\n"));
}

TEST_F(HttpProxyTest, RedirectionToANoProxyHostGoesDirect)
{
    TestHttpProxy proxy;
    UseProxy(proxy.Address(), "127.0.0.1");
    // localhost goes through the proxy; its redirection to 127.0.0.1 does not.
    EXPECT_EQ(Download(QString("http://localhost:%1/absredirect/files/f.bin").arg(server.Port())), "ok");
    EXPECT_EQ(got, content);
    EXPECT_EQ(http.CurrentUrl(), server.Url("files/f.bin"));
    EXPECT_EQ(proxy.Received().size(), 1);
    EXPECT_TRUE(http.CurrentProxy().Direct());
}

TEST_F(HttpProxyTest, ProxyFailuresSayWhatWentWrongAndNeverShowThePassword)
{
    flk::test::RefusingPort refusing;
    TestHttpProxy needsLogin;
    needsLogin.RequireCredentials("alice", "s3cret pw");
    TestHttpProxy closing(TestHttpProxy::Mode::CloseOnConnect);
    TestHttpProxy denying(TestHttpProxy::Mode::DenyConnect);
    const QString plain = server.Url("files/f.bin");
    const QString secure = server.TlsUrl("files/f.bin");
    const QString tunnel = "127.0.0.1:" + QString::number(server.TlsPort());
    const auto at = [](quint16 port, const QString& login = {}) {
        return "http://" + login + "127.0.0.1:" + QString::number(port);
    };
    const QString loginWanted = "407 The proxy %1 asks for a user name and password: give them in the proxy "
                                "address, as http://user:password@%1 (407)";
    struct Case {
        QString proxy, url, result;
    };
    const QString refused = QString("127.0.0.1:%1").arg(refusing.port);
    const QString login = QString("127.0.0.1:%1").arg(needsLogin.Port());
    const QList<Case> cases = {
        {at(refusing.port, "alice:s3cret@"), plain,
         "404 can't connect to the proxy " + refused + ": Connection refused (Error #10061)"},
        {at(refusing.port, "alice:s3cret@"), secure,
         "404 can't connect to the proxy " + refused + ": Connection refused (Error #10061)"},
        {at(needsLogin.Port()), plain, loginWanted.arg(login)},
        {at(needsLogin.Port()), secure, loginWanted.arg(login)},
        {at(needsLogin.Port(), "alice:wrong@"), secure,
         "407 The proxy " + login + " did not accept the user name and password given for it (407)"},
        {at(closing.Port(), "alice:s3cret@"), secure,
         QString("404 The proxy 127.0.0.1:%1 closed the connection before the tunnel to %2 was open")
             .arg(closing.Port())
             .arg(tunnel)},
        {at(denying.Port()), secure,
         QString("403 The proxy 127.0.0.1:%1 refused the tunnel to %2: 403 Forbidden").arg(denying.Port()).arg(tunnel)},
        {"socks5://alice:s3cret@127.0.0.1:1080", plain,
         "404 The proxy 127.0.0.1:1080 is a socks5:// proxy; only http:// proxies are supported"},
    };
    for (const Case& c : cases) {
        UseProxy(c.proxy);
        EXPECT_EQ(Download(c.url), c.result) << c.proxy.toStdString() << " " << c.url.toStdString();
        // Never the proxy's error page taken for the file.
        EXPECT_TRUE(got.isEmpty()) << c.proxy.toStdString();
    }
    EXPECT_FALSE(PasswordShown());
}

} // namespace
