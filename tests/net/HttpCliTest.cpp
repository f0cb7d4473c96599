#include "FileStream.h"
#include "HttpProt.h"
#include "NetTestUtil.h"
#include "ScriptedHttpServer.h"
#include "TempHome.h"
#include "WSocket.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>
#include <QTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <unistd.h>

using namespace flk;
using flk::test::PumpFor;
using flk::test::RefusingPort;
using flk::test::ReadAll;
using flk::test::ScriptedHttpServer;
using Reply = ScriptedHttpServer::Reply;

namespace {

// The Host header names the port when it is not the scheme's own.
QByteArray HostLine(const ScriptedHttpServer& s)
{
    return "Host: 127.0.0.1:" + QByteArray::number(s.Port()) + "\r\n";
}

// A client with its body collected, its events logged and a watchdog that
// aborts a request that would otherwise hang the test.
class HttpCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        http.ReceiveStream = &body;
        body.open(QIODevice::ReadWrite);
        http.OnDocData = [this](THttpCli*, const char*, int len) { blocks << len; };
        http.OnStateChange = [this](THttpCli* c) { states << c->ClientState(); };
        http.OnHeaderData = [this](THttpCli* c) { headerLines << c->CurrentLine(); };
        http.OnLocationChange = [this](THttpCli* c) { locations << c->Location; };
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [this] { http.AbortRequest(); });
    }

    // Runs a synchronous call; returns the exception's "code message", or "ok".
    QString Run(void (THttpCli::*call)())
    {
        body.buffer().clear();
        body.seek(0);
        blocks.clear();
        watchdog.start(15000);
        QString result = "ok";
        try {
            (http.*call)();
        } catch (const EHttpException& e) {
            result = QString("%1 %2").arg(e.ErrorCode()).arg(e.Message());
        }
        watchdog.stop();
        return result;
    }

    QString Get(const QString& url)
    {
        http.URL = url;
        return Run(&THttpCli::GetSync);
    }

    QString Url(const ScriptedHttpServer& s, const QString& path) { return QString(s.BaseUrl()) + path; }

    THttpCli http;
    QBuffer body;
    QTimer watchdog;
    QList<int> blocks;
    QList<THttpState> states;
    QStringList headerLines;
    QStringList locations;
};

QByteArray Ok(const QByteArray& content, const QByteArray& extra = {})
{
    return "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
           + QByteArray::number(content.size()) + "\r\n" + extra + "\r\n" + content;
}

QByteArray Pattern(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>(i * 7 + i / 251);
    return b;
}

} // namespace

TEST(HttpBase64, StandardAlphabetWithPadding)
{
    EXPECT_EQ(EncodeBase64("user:pass"), "dXNlcjpwYXNz");
    EXPECT_EQ(EncodeBase64("a"), "YQ==");
}

TEST_F(HttpCliTest, HeadAndGetOnTheWire)
{
    ScriptedHttpServer server;
    server.AddReply("HTTP/1.0 200 OK\r\nContent-Length: 12345678901\r\nContent-Type: Application/Zip\r\n\r\n");
    server.AddReply(Ok("0123456789"));
    server.AddReply(Ok("rest"));
    http.URL = Url(server, "/dir/file.zip");
    EXPECT_EQ(Run(&THttpCli::HeadSync), "ok");
    EXPECT_EQ(server.WaitForRequest(0), "HEAD /dir/file.zip HTTP/1.0\r\n" + HostLine(server) + "\r\n");
    EXPECT_EQ(http.AnnouncedLength(), 12345678901LL);  // sizes beyond 4 GiB
    EXPECT_EQ(http.MediaType(), "application/zip");
    EXPECT_EQ(http.ResponseStatus(), 200);
    EXPECT_EQ(http.ResponseReason(), "OK");
    EXPECT_TRUE(blocks.isEmpty());

    http.ContentRangeBegin = "1000";
    EXPECT_EQ(Run(&THttpCli::GetSync), "ok");
    EXPECT_EQ(server.WaitForRequest(1),
              "GET /dir/file.zip HTTP/1.0\r\n" + HostLine(server) + "Range: bytes=1000-\r\n\r\n");
    EXPECT_EQ(body.data(), "0123456789");
    EXPECT_EQ(http.ReceivedBytes(), 10);
    EXPECT_EQ(http.LocalDocName(), "file.zip");

    EXPECT_EQ(Run(&THttpCli::GetSync), "ok");  // the range applied once
    EXPECT_EQ(server.WaitForRequest(2), "GET /dir/file.zip HTTP/1.0\r\n" + HostLine(server) + "\r\n");
}

TEST_F(HttpCliTest, CredentialsAndOptionalHeaderLinesInOrder)
{
    ScriptedHttpServer server;
    server.AddReply(Ok("x"));
    http.Agent = "Fetchlark";
    http.Reference = "http://ref/";
    http.Sender = "me@here";
    http.NoCache = true;
    http.Cookie = "a=b";
    http.ModifiedSince = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9));
    QStringList commands;
    http.OnCommand = [&](THttpCli*, QString& line) { commands << line; };
    EXPECT_EQ(Get(QString("http://user:pass@127.0.0.1:%1/a").arg(server.Port())), "ok");
    EXPECT_EQ(server.WaitForRequest(0),
              "GET /a HTTP/1.0\r\nFrom: me@here\r\nReferer: http://ref/\r\nUser-Agent: Fetchlark\r\n"
                  + HostLine(server) + "Pragma: no-cache\r\nIf-Modified-Since: Tue, 05 Mar 2024 07:08:09 GMT\r\n"
                  "Authorization: Basic dXNlcjpwYXNz\r\nCookie: a=b\r\n\r\n");
    EXPECT_EQ(commands.size(), 9);
    EXPECT_EQ(http.Username, "user");
    EXPECT_EQ(http.LocalDocName(), "a");
}

TEST_F(HttpCliTest, PostSendsTheStream)
{
    ScriptedHttpServer server;
    server.AddReply(Ok("done"));
    QByteArray form = Pattern(20000);
    QBuffer post(&form);
    post.open(QIODevice::ReadOnly);
    http.PostStream = &post;
    http.URL = Url(server, "/form");
    int sendEnds = 0;
    http.OnSendEnd = [&](THttpCli*) { ++sendEnds; };
    EXPECT_EQ(Run(&THttpCli::PostSync), "ok");
    EXPECT_EQ(server.WaitForRequest(0),
              "POST /form HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n" + HostLine(server)
                  + "Content-Length: 20000\r\n\r\n" + form);
    EXPECT_EQ(http.SentBytes(), 20000);
    EXPECT_EQ(sendEnds, 1);
    EXPECT_EQ(body.data(), "done");
    http.PostStream = nullptr;
    EXPECT_EQ(Run(&THttpCli::PostSync), "2 HTTP component has nothing to post");
}

TEST_F(HttpCliTest, BodyInBlocksIntoTheStreamAndStateSequence)
{
    ScriptedHttpServer server;
    const QByteArray content = Pattern(100000);
    server.AddReply(Ok(content));
    int done = 0;
    http.OnRequestDone = [&](THttpCli*, THttpRequest rq, quint16 err) {
        EXPECT_EQ(rq, httpGET);
        EXPECT_EQ(err, 0);
        ++done;
    };
    EXPECT_EQ(Get(Url(server, "/big.bin")), "ok");
    EXPECT_EQ(body.data(), content);
    int total = 0;
    for (int n : blocks) {
        EXPECT_LE(n, 8192);
        total += n;
    }
    EXPECT_EQ(total, 100000);
    EXPECT_EQ(states, (QList<THttpState>{httpStarting, httpDnsLookup, httpConnecting, httpConnected,
                                         httpWaitingHeader, httpWaitingBody, httpReady}));
    ASSERT_TRUE(PumpFor([&] { return done == 1; }));
}

TEST_F(HttpCliTest, HeaderlessReplyIsAllBody)
{
    ScriptedHttpServer server;
    server.AddReply("<HTML>\r\n<body>hi</body>\r\n</HTML>\r\n");
    EXPECT_EQ(Get(Url(server, "/page")), "ok");
    EXPECT_EQ(body.data(), "<HTML>\r\n<body>hi</body>\r\n</HTML>\r\n");
    EXPECT_EQ(http.MediaType(), "text/html");
}

TEST_F(HttpCliTest, PartialContentStatusAndRange)
{
    ScriptedHttpServer server;
    server.AddReply(Ok("6789", "Content-Range: bytes 6-9/10\r\n").replace("HTTP/1.0 200 OK", "HTTP/1.1 206 Partial Content"));
    EXPECT_EQ(Get(Url(server, "/f")), "ok");
    EXPECT_EQ(http.ResponseStatus(), 206);
    EXPECT_EQ(http.ResponseReason(), "Partial Content");
    EXPECT_EQ(http.ContentRangeBegin, "6");
    EXPECT_EQ(http.ContentRangeEnd, "9");
    EXPECT_EQ(body.data(), "6789");
}

TEST_F(HttpCliTest, ServerErrorClosesAfterTheStatusLine)
{
    ScriptedHttpServer server;
    server.AddReply(Reply{"HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n<html>missing</html>", true, false});
    EXPECT_EQ(Get(Url(server, "/missing")), "404 Not Found");
    EXPECT_EQ(headerLines, QStringList{"HTTP/1.0 404 Not Found"});
    EXPECT_TRUE(blocks.isEmpty());
}

TEST_F(HttpCliTest, ExeServedAsHtmlIsNamedHtm)
{
    ScriptedHttpServer server;
    server.AddReply(Ok("<p>", "").replace("application/octet-stream", "text/html"));
    EXPECT_EQ(Get(Url(server, "/setup.EXE")), "ok");
    EXPECT_EQ(http.LocalDocName(), "setup.htm");
    server.AddReply(Ok("x"));
    EXPECT_EQ(Get(Url(server, "/")), "ok");
    EXPECT_EQ(http.LocalDocName(), "document.htm");
}

TEST_F(HttpCliTest, RelativeAndAbsoluteRedirects)
{
    ScriptedHttpServer target;
    target.AddReply(Ok("final"));
    ScriptedHttpServer server;
    server.AddReply("HTTP/1.0 302 Found\r\nLocation: /moved/here\r\n\r\n");
    server.AddReply("HTTP/1.0 301 Moved\r\nLocation: " + target.BaseUrl() + "/last\r\n\r\n");
    EXPECT_EQ(Get(Url(server, "/start")), "ok");
    EXPECT_EQ(server.WaitForRequest(1), "GET /moved/here HTTP/1.0\r\n" + HostLine(server) + "\r\n");
    EXPECT_EQ(target.WaitForRequest(0), "GET /last HTTP/1.0\r\n" + HostLine(target) + "\r\n");
    EXPECT_EQ(locations, (QStringList{"/moved/here", target.BaseUrl() + "/last"}));
    EXPECT_EQ(body.data(), "final");
    EXPECT_EQ(http.ResponseStatus(), 200);
}

TEST_F(HttpCliTest, BareNameInLocationIsAFileBesideTheOldAddress)
{
    ScriptedHttpServer server;
    server.AddReply("HTTP/1.0 302 Found\r\nLocation: b.bin\r\n\r\n");
    server.AddReply(Ok("beside"));
    EXPECT_EQ(Get(Url(server, "/dir/a.bin")), "ok");
    EXPECT_EQ(server.WaitForRequest(1), "GET /dir/b.bin HTTP/1.0\r\n" + HostLine(server) + "\r\n");
    EXPECT_EQ(http.CurrentUrl(), Url(server, "/dir/b.bin"));
    EXPECT_EQ(body.data(), "beside");
}

TEST_F(HttpCliTest, RequestTargetIsPercentEncodedAsUtf8)
{
    ScriptedHttpServer server;
    server.AddReply(Ok("x"));
    EXPECT_EQ(Get(Url(server, "/a/файл.bin")), "ok");
    EXPECT_EQ(Get(Url(server, "/my file.bin?v=1%202")), "ok");
    EXPECT_TRUE(server.WaitForRequest(0).startsWith("GET /a/%D1%84%D0%B0%D0%B9%D0%BB.bin HTTP/1.0\r\n"));
    EXPECT_TRUE(server.WaitForRequest(1).startsWith("GET /my%20file.bin?v=1%202 HTTP/1.0\r\n"));
}

TEST_F(HttpCliTest, AbortDuringTheBody)
{
    ScriptedHttpServer server;
    server.AddReply(Reply{"HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\nfirst part", true, false});
    http.OnDocData = [this](THttpCli* c, const char*, int) { c->AbortRequest(); };
    EXPECT_EQ(Get(Url(server, "/slow")), "404 Connection aborted on request");
    EXPECT_EQ(http.RequestError(), 3);
    EXPECT_EQ(http.ClientState(), httpReady);
}

TEST_F(HttpCliTest, BusyClientRefusesASecondRequest)
{
    ScriptedHttpServer server;
    server.AddReply(Ok("x"));
    http.URL = Url(server, "/x");
    http.Get();
    try {
        http.Get();
        ADD_FAILURE() << "no exception";
    } catch (const EHttpException& e) {
        EXPECT_EQ(e.ErrorCode(), 1);
        EXPECT_EQ(e.Message(), "HTTP component is busy");
    }
    ASSERT_TRUE(PumpFor([&] { return http.ClientState() == httpReady; }));
    EXPECT_EQ(body.data(), "x");
}

// Every faulty reply ends the request with a clear status and reason, and the
// same client then runs a normal request.
struct BadReplyCase {
    const char* name;
    Reply reply;
    QString expected;
};

class HttpBadReplyTest : public HttpCliTest, public ::testing::WithParamInterface<BadReplyCase> {};

TEST_P(HttpBadReplyTest, EndsCleanlyAndClientRunsTheNextRequest)
{
    ScriptedHttpServer server;
    server.AddReply(GetParam().reply);
    server.AddReply(Ok("next"));
    EXPECT_EQ(Get(Url(server, "/bad")), GetParam().expected);
    EXPECT_EQ(http.ClientState(), httpReady);
    EXPECT_EQ(Get(Url(server, "/good")), "ok");
    EXPECT_EQ(body.data(), "next");
}

INSTANTIATE_TEST_SUITE_P(
    BadReplies, HttpBadReplyTest,
    ::testing::Values(
        BadReplyCase{"NoStatusLine", Reply{"Content-Type: text/plain\r\n\r\nbody"}, "404 Invalid reply: no status line"},
        BadReplyCase{"LettersForDigits", Reply{"HTTP/1.0 2x0 OK\r\n\r\nbody"},
                     "404 Invalid status line in the reply: HTTP/1.0 2x0 OK"},
        BadReplyCase{"EmptyReply", Reply{""}, "404 Connection closed without a reply"},
        BadReplyCase{"ClosedInTheHeader", Reply{"HTTP/1.0 200 OK\r\nContent-Len"},
                     "404 Connection closed in the middle of the reply header"},
        BadReplyCase{"LineTooLong", Reply{"HTTP/1.0 200 OK\r\nX-Long: " + QByteArray(9000, 'a'), true, false},
                     "4 HTTP line too long"},
        BadReplyCase{"BodyShorterThanAnnounced", Reply{"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nonly this"},
                     "404 Connection closed after 9 of 100 bytes"}),
    [](const ::testing::TestParamInfo<BadReplyCase>& info) { return std::string(info.param.name); });

TEST_F(HttpCliTest, HeaderWithoutColonIsIgnored)
{
    ScriptedHttpServer server;
    server.AddReply("HTTP/1.0 200 OK\r\nNonsense header line\r\nContent-Length: 4\r\n\r\nbody");
    EXPECT_EQ(Get(Url(server, "/x")), "ok");
    EXPECT_EQ(body.data(), "body");
    EXPECT_TRUE(http.ResponseHeaders().contains("Nonsense header line"));
}

TEST_F(HttpCliTest, BodyLongerThanAnnouncedIsCut)
{
    ScriptedHttpServer server;
    server.AddReply("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nbodyEXTRA BYTES");
    EXPECT_EQ(Get(Url(server, "/x")), "ok");
    EXPECT_EQ(body.data(), "body");
    EXPECT_EQ(http.ReceivedBytes(), 4);
}

TEST_F(HttpCliTest, TwoDifferentLocationsAreRefusedARepeatIsNot)
{
    ScriptedHttpServer server;
    server.AddReply("HTTP/1.0 302 Found\r\nLocation: b.bin\r\nLocation: b.bin\r\n\r\n");
    server.AddReply(Ok("beside"));
    EXPECT_EQ(Get(Url(server, "/dir/a.bin")), "ok");
    EXPECT_EQ(server.WaitForRequest(1), "GET /dir/b.bin HTTP/1.0\r\n" + HostLine(server) + "\r\n");

    // Each further place used to be resolved against the one before: a
    // header of many went nowhere the server meant, and took quadratic time.
    ScriptedHttpServer twice;
    twice.AddReply("HTTP/1.0 302 Found\r\nLocation: x/\r\nLocation: y/\r\n\r\n");
    locations.clear();
    EXPECT_EQ(Get(Url(twice, "/dir/a.bin")), "404 Invalid reply: two different Location headers");
    EXPECT_EQ(twice.Connections(), 1);
    EXPECT_TRUE(locations.isEmpty());
}

TEST_F(HttpCliTest, RedirectLoopStopsAfterTwenty)
{
    ScriptedHttpServer server;
    server.AddReply("HTTP/1.0 302 Found\r\nLocation: /again\r\n\r\n");
    EXPECT_EQ(Get(Url(server, "/again")), "404 Too many redirections (more than 20)");
    EXPECT_EQ(server.Connections(), 21);
    EXPECT_EQ(locations.size(), 21);
}

TEST_F(HttpCliTest, RefusedPortAndUnknownHost)
{
    {
        const RefusingPort refusing;
        EXPECT_EQ(Get(QString("http://127.0.0.1:%1/x").arg(refusing.port)), "404 Connection refused (Error #10061)");
    }
    EXPECT_EQ(http.RequestError(), 10061);
    EXPECT_EQ(Get("http://no-such-host.invalid/file.zip"), "404 can't resolve hostname to IP address");
    ScriptedHttpServer server;
    server.AddReply(Ok("fine"));
    EXPECT_EQ(Get(Url(server, "/x")), "ok");
    EXPECT_EQ(body.data(), "fine");
}

TEST_F(HttpCliTest, AbortWhileLookingUp)
{
    http.URL = "http://lookup-then-abort.invalid/x";
    http.Get();
    ASSERT_EQ(http.ClientState(), httpDnsLookup);
    http.AbortRequest();
    ASSERT_TRUE(PumpFor([&] { return http.ClientState() == httpReady; }));
    EXPECT_EQ(http.ResponseStatus(), 404);
    EXPECT_EQ(http.ResponseReason(), "Connection aborted on request");
}

// A body bound for a file stream moves into the file inside the kernel.
class HttpIntoFileTest : public HttpCliTest {
protected:
    void SetUp() override
    {
        HttpCliTest::SetUp();
        http.OnDocData = [this](THttpCli*, const char* data, int len) {
            blocks << len;
            nullBlocks += data == nullptr;
        };
    }
    QString GetInto(TFileStream& file, const QString& url)
    {
        http.ReceiveStream = &file;
        return Get(url);
    }
    QTemporaryDir dir;
    int nullBlocks = 0;
};

TEST_F(HttpIntoFileTest, BodyMovesInLargeRoundsAfterWhatTheStreamHolds)
{
    ScriptedHttpServer server;
    const QByteArray content = Pattern(2 * 1024 * 1024 + 3);
    server.AddReply(Ok(content));
    const QString path = dir.filePath("big.bin");
    TFileStream file(path);
    ASSERT_TRUE(file.Create());
    file.write("resumed:"); // still in the stream's buffer when the body starts
    EXPECT_EQ(GetInto(file, Url(server, "/big.bin")), "ok");
    file.close();
    EXPECT_EQ(ReadAll(path), "resumed:" + content);
    qint64 total = 0;
    for (int n : blocks) {
        EXPECT_LE(n, THttpCli::kFileMoveSize);
        total += n;
    }
    EXPECT_EQ(total, content.size());
    EXPECT_EQ(http.ReceivedBytes(), content.size());
    EXPECT_GT(nullBlocks, 0); // most of it never passed through the client
    EXPECT_LT(blocks.size(), content.size() / 8192);
    EXPECT_EQ(states.last(), httpReady);
}

TEST_F(HttpIntoFileTest, BytesPastTheAnnouncedLengthStayOutOfTheFile)
{
    ScriptedHttpServer server;
    const QByteArray content = Pattern(700000);
    server.AddReply("HTTP/1.0 200 OK\r\nContent-Length: 500000\r\n\r\n" + content);
    const QString path = dir.filePath("cut.bin");
    TFileStream file(path);
    ASSERT_TRUE(file.Create());
    EXPECT_EQ(GetInto(file, Url(server, "/cut.bin")), "ok");
    file.close();
    EXPECT_EQ(ReadAll(path), content.left(500000));
    EXPECT_EQ(http.ReceivedBytes(), 500000);
}

TEST_F(HttpIntoFileTest, AFileThatRefusesTheBodyEndsTheRequestAndTheNextOneRuns)
{
    ScriptedHttpServer server;
    server.AddReply(Ok(Pattern(600000)));
    server.AddReply(Ok("after"));
    TFileStream full("/dev/full");
    ASSERT_TRUE(full.OpenExisting());
    EXPECT_EQ(GetInto(full, Url(server, "/big.bin")),
              "404 Cannot write the document: " + QString::fromLocal8Bit(std::strerror(ENOSPC)));
    EXPECT_TRUE(full.WriteFailed());
    EXPECT_EQ(http.ClientState(), httpReady);

    const QString path = dir.filePath("after.txt");
    TFileStream file(path);
    ASSERT_TRUE(file.Create());
    EXPECT_EQ(GetInto(file, Url(server, "/after.txt")), "ok");
    file.close();
    EXPECT_EQ(ReadAll(path), "after");
}

// A session's Cookie, Referer and User-Agent go with the request and with
// redirections within its site; a redirection to another site (here another
// port, then another host name for the same machine) gets none of them.
TEST_F(HttpCliTest, SessionHeadersStayWithinTheSite)
{
    ScriptedHttpServer other;
    other.AddReply("HTTP/1.0 302 Found\r\nLocation: http://localhost:" + QByteArray::number(other.Port())
                   + "/byname\r\n\r\n");
    other.AddReply(Ok("elsewhere", "Content-Disposition: attachment; filename=\"x.bin\"\r\n"));
    ScriptedHttpServer server;
    server.AddReply("HTTP/1.0 302 Found\r\nLocation: /same\r\n\r\n");
    server.AddReply("HTTP/1.0 302 Found\r\nLocation: " + other.BaseUrl() + "/away\r\n\r\n");
    http.Cookie = "sid=s3cret; theme=dark";
    http.Reference = "http://example.org/page";
    http.Agent = "Browser/1.0";
    EXPECT_EQ(Get(Url(server, "/start")), "ok");
    const QByteArray session = "Referer: http://example.org/page\r\nUser-Agent: Browser/1.0\r\n";
    EXPECT_EQ(server.WaitForRequest(0), "GET /start HTTP/1.0\r\n" + session + HostLine(server)
                                            + "Cookie: sid=s3cret; theme=dark\r\n\r\n");
    EXPECT_EQ(server.WaitForRequest(1), "GET /same HTTP/1.0\r\n" + session + HostLine(server)
                                            + "Cookie: sid=s3cret; theme=dark\r\n\r\n");
    for (int i : {0, 1}) {
        const QByteArray request = other.WaitForRequest(i);
        EXPECT_FALSE(request.contains("User-Agent")) << request.constData();
        EXPECT_FALSE(request.contains("Cookie")) << request.constData();
        EXPECT_FALSE(request.contains("Referer")) << request.constData();
    }
    EXPECT_EQ(body.data(), "elsewhere");
    EXPECT_EQ(http.ContentDispositionValue(), "attachment; filename=\"x.bin\"");
}
