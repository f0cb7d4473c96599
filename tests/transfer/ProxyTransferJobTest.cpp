// The transfers with proxy settings: HTTP through the test proxy, its
// refusal, and FTP, which does not go through a proxy. What the user sees
// (the log, the end's texts) never holds the proxy's password.
#include "FtpScriptedServer.h"
#include "FtpTransfer.h"
#include "HttpTransfer.h"
#include "RecordingObserver.h"
#include "ScriptedHttpServer.h"
#include "TestHttpProxy.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace flk::test {
namespace {

class ProxyTransferJobTest : public ::testing::Test {
protected:
    QString Path() const { return dir.filePath(QStringLiteral("file.bin")); }
    static TProxyRules Rules(const QString& proxy)
    {
        return TProxyRules({{"http_proxy", proxy}, {"ftp_proxy", proxy}});
    }
    // Everything the user could read of the transfer.
    QString Shown() const
    {
        return observer.log.join('\n') + '\n' + (observer.end ? observer.end->logLine + '\n' + observer.end->message : "");
    }

    QTemporaryDir dir;
    RecordingObserver observer;
};

TEST_F(ProxyTransferJobTest, HttpThroughTheProxyWithCredentialsOnlyOnTheWire)
{
    ScriptedHttpServer server;
    const QByteArray body = Pattern(30000);
    const QByteArray header = "HTTP/1.0 200 OK\r\nContent-Length: 30000\r\n\r\n";
    server.AddReply(header);
    server.AddReply(header + body);
    TestHttpProxy proxy;
    proxy.RequireCredentials("bob", "hunter2");
    const QString at = QStringLiteral("127.0.0.1:%1").arg(proxy.Port());

    THttpTransfer job(QString::fromLatin1(server.BaseUrl()) + "/f.bin", Path(), &observer);
    job.SetProxyRules(Rules("http://bob:hunter2@" + at));
    ASSERT_TRUE(observer.Run(job));

    EXPECT_TRUE(observer.Complete()) << Shown().toStdString();
    EXPECT_EQ(ReadAll(Path()), body);
    EXPECT_TRUE(observer.log.contains(
        QStringLiteral("Fetchlark:  Connecting to 127.0.0.1:%1 through the proxy %2").arg(server.Port()).arg(at)));
    ASSERT_EQ(proxy.Received().size(), 2);  // the HEAD and the GET
    EXPECT_TRUE(proxy.Received()[1].contains("Proxy-Authorization: Basic " + QByteArray("bob:hunter2").toBase64()));
    EXPECT_FALSE(server.WaitForRequest(1).contains("Proxy-Authorization"));
    EXPECT_FALSE(Shown().contains("hunter2"));
}

TEST_F(ProxyTransferJobTest, AProxyAskingForALoginEndsInWordsWithoutAFile)
{
    ScriptedHttpServer server;
    server.AddReply("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    TestHttpProxy proxy;
    proxy.RequireCredentials("bob", "hunter2");

    THttpTransfer job(QString::fromLatin1(server.BaseUrl()) + "/f.bin", Path(), &observer);
    job.SetProxyRules(Rules(QString::fromLatin1(proxy.Address())));
    ASSERT_TRUE(observer.Run(job));

    const QString why = QStringLiteral("The proxy 127.0.0.1:%1 asks for a user name and password: give them in the "
                                       "proxy address, as http://user:password@127.0.0.1:%1 (407)")
                            .arg(proxy.Port());
    EXPECT_EQ(observer.Failure(), "Failed : " + why);
    EXPECT_EQ(observer.end->message, "Download Failed\r\r" + why);
    EXPECT_FALSE(QFileInfo::exists(Path()));  // the proxy's page is not the file
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(ProxyTransferJobTest, FtpToAProxyFailsClearlyAndDirectFtpStillWorks)
{
    FtpScriptedServer server("220 Ready\r\n", [](FtpSession& s, const std::string& c) { s.Standard(c); });
    const QString base = QStringLiteral("ftp://127.0.0.1:%1/pub/").arg(server.port());
    {
        TFtpTransfer job(base, "file.bin", Path(), true, &observer);
        job.SetProxyRules(Rules("http://bob:hunter2@127.0.0.1:3128"));
        ASSERT_TRUE(observer.Run(job));
    }
    EXPECT_EQ(observer.Failure(), "Failed : FTP downloads cannot go through a proxy (the proxy settings name "
                                  "127.0.0.1:3128 for this address)");
    EXPECT_TRUE(observer.end->message.contains("add its host to no_proxy"));
    EXPECT_FALSE(Shown().contains("hunter2"));
    EXPECT_TRUE(server.commands().empty());  // not around the proxy either

    // no_proxy lets it through to the server.
    RecordingObserver direct;
    TFtpTransfer job(base, "file.bin", Path(), true, &direct);
    job.Timeout = 5;
    job.SetProxyRules(TProxyRules({{"ftp_proxy", "127.0.0.1:3128"}, {"no_proxy", "127.0.0.1"}}));
    ASSERT_TRUE(direct.Run(job));
    EXPECT_FALSE(server.commands().empty());
}

} // namespace
} // namespace flk::test
