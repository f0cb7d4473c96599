// The download dialog behind a proxy named in the program's environment:
// the file comes through it, and its password shows nowhere the user looks
// (the log, the record) and is written nowhere.

#include "HttpTransferFixture.h"
#include "LoopbackHttpd.h"
#include "TestHttpProxy.h"

#include <QFile>

namespace flk::test {
namespace {

TEST_F(HttpTransferTest, TheEnvironmentsProxyCarriesTheDownloadAndKeepsItsPassword)
{
    LoopbackHttpd server;
    ASSERT_TRUE(server.IsRunning()) << server.ErrorText().toStdString();
    const QByteArray body = Pattern(50000);
    server.AddFile(QStringLiteral("files/setup.zip"), body);
    TestHttpProxy proxy;
    proxy.RequireCredentials("bob", "hunter2");
    // Read as the dialog starts, as a program started from such a shell has it.
    const QByteArray address = "http://bob:hunter2@127.0.0.1:" + QByteArray::number(proxy.Port());
    qputenv("http_proxy", address);
    OpenFor(server.Url(QStringLiteral("files/setup.zip")));
    qunsetenv("http_proxy");

    ASSERT_TRUE(Download());

    EXPECT_EQ(ReadFile(Target()), body);
    EXPECT_EQ(proxy.Received().size(), 2);  // the HEAD and the GET
    const QString log = Log().join('\n');
    EXPECT_TRUE(log.contains(QStringLiteral("through the proxy 127.0.0.1:%1").arg(proxy.Port()))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("hunter2"))) << log.toStdString();
    QFile record(FolderFile());
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QByteArray recorded = record.readAll();
    EXPECT_TRUE(recorded.contains("files/setup.zip"));
    EXPECT_FALSE(recorded.contains("hunter2"));
    EXPECT_FALSE(recorded.contains(QByteArray("bob:hunter2").toBase64()));
}

} // namespace
} // namespace flk::test
