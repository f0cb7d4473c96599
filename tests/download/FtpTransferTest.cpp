// The download dialog fetching over FTP: against scripted loopback servers
// for the exact protocol cases, and against a real pyftpdlib server for
// whole downloads.
#include "AskerFixture.h"
#include "FtpScriptedServer.h"
#include "PyFtpServer.h"

#include "FtpTransfer.h"

#include "Profile.h"
#include "RecordFile.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <thread>

namespace flk::test {
namespace {

const QString kNoResumeText =
    "A partial copy of this file exists on your system already, however this site does not permit download "
    "resuming.  Would you like to restart the download from the beginning?";

std::string Pattern(size_t size, quint32 seed)
{
    std::string bytes(size, '\0');
    QRandomGenerator rng(seed);
    for (char& c : bytes)
        c = char(rng.bounded(256));
    return bytes;
}

QByteArray Bytes(const std::string& s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

class FtpTransferTest : public AskerTest {
protected:
    // A dialog for `url` opened the way the browser hand-off opens it, shown.
    TfrmAsker* OpenFtp(const QString& url)
    {
        const QString name = url.mid(url.lastIndexOf('/') + 1);
        Open(name);
        asker->SourceUrl = url;
        asker->edtSource->setEditText(url);
        asker->Protocol = "ftp";
        asker->RemoteFileName = name;
        asker->UrlBase = QString(url).remove(url.indexOf(name), name.size());
        asker->show();
        return asker;
    }

    QString Target(const QString& name) const { return home.path() + "Programs/Utilities/" + name; }
    QStringList Log() const
    {
        QStringList lines;
        for (int i = 0; i < asker->ListBox1->count(); ++i)
            lines << asker->ListBox1->item(i)->text();
        return lines;
    }
    int CountBoxes(const QString& prefix) const
    {
        return int(std::count_if(dialogs.boxes().begin(), dialogs.boxes().end(),
                                 [&](const MessageRequest& r) { return r.text.startsWith(prefix); }));
    }
    bool Idle() const { return asker->cmdOK->text() == TfrmAsker::kIdleCaption; }
    TFtpClient& Client() const { return static_cast<TFtpTransfer*>(asker->Transfer())->Client(); }
    static std::vector<std::string> Verbs(const FtpScriptedServer& server)
    {
        std::vector<std::string> verbs;
        for (const std::string& c : server.commands())
            verbs.push_back(c.substr(0, c.find(' ')));
        return verbs;
    }
    static bool Sent(const FtpScriptedServer& server, const std::string& command)
    {
        const auto all = server.commands();
        return std::find(all.begin(), all.end(), command) != all.end();
    }
};

// RETR answered with a 150 reply that announces the file's whole size,
// whatever the restart offset.
void AnnouncingRetr(FtpSession& s, const std::string& command, const std::string& file, long long& restart)
{
    if (command.rfind("REST ", 0) == 0)
        restart = std::stoll(command.substr(5));
    if (command.rfind("SIZE", 0) == 0) {
        s.Reply("213 " + std::to_string(file.size()));
        return;
    }
    if (command.rfind("RETR", 0) != 0) {
        s.Standard(command);
        return;
    }
    if (!s.AcceptData()) {
        s.Reply("425 Can't open data connection.");
        return;
    }
    s.Reply("150 Opening BINARY mode data connection for setup.exe (" + std::to_string(file.size()) + " bytes)");
    s.SendData(file.substr(size_t(restart)));
    s.CloseData();
    restart = 0;
    s.Reply("226 Transfer complete.");
}

// ---------------------------------------------------------------------------
// Scripted servers: the exact sequence

TEST_F(FtpTransferTest, FreshDownloadSplitsTheAddressAndTakesTheSizeFromThe150Reply)
{
    const std::string file = Pattern(12345, 1);
    long long restart = 0;
    FtpScriptedServer server("220-Welcome\r\n220 Ready\r\n", [&](FtpSession& s, const std::string& c) {
        AnnouncingRetr(s, c, file, restart);
    });
    const QString port = QString::number(server.port());
    OpenFtp("ftp://127.0.0.1:" + port + "/pub/files/setup.exe");
    RunDownload();

    EXPECT_EQ(Client().HostName, "127.0.0.1");
    EXPECT_EQ(Client().Port, port);
    EXPECT_EQ(Client().HostDirName, "/pub/files/");
    EXPECT_EQ(Client().HostFileName, "setup.exe");
    EXPECT_EQ(Client().LocalFileName, Target("setup.exe"));
    EXPECT_TRUE(Client().PassiveMode);
    EXPECT_TRUE(Client().Binary);
    EXPECT_EQ(Verbs(server),
              (std::vector<std::string>{"USER", "PASS", "CWD", "TYPE", "SIZE", "PASV", "RETR", "QUIT"}));
    EXPECT_TRUE(Sent(server, "USER anonymous"));
    EXPECT_TRUE(Sent(server, "PASS fetchlark@example.org"));
    EXPECT_TRUE(Sent(server, "CWD /pub/files/"));
    EXPECT_TRUE(Sent(server, "TYPE I"));
    EXPECT_TRUE(Sent(server, "RETR setup.exe"));

    EXPECT_EQ(ReadAll(Target("setup.exe")), Bytes(file));
    EXPECT_EQ(asker->ExpectedSize, 12345);
    EXPECT_EQ(asker->dg->Max(), 12345);
    EXPECT_EQ(asker->dg->Value(), 12345);
    EXPECT_EQ(asker->lblFileSize->text(), "12345 bytes");
    EXPECT_EQ(asker->lbldlbytes->text(), "12345");
    EXPECT_EQ(asker->lblETA->text(), "Complete");
    EXPECT_EQ(asker->lblPercent->text(), "% of Potential Speed");
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(asker->FtpFinished);
    EXPECT_FALSE(asker->tmrDLSpeed->isActive());
    EXPECT_EQ(CountBoxes("Download Complete for setup.exe"), 1);
    EXPECT_EQ(dialogs.boxes().size(), 1);
    const QStringList log = Log();
    EXPECT_TRUE(log.contains("< 220-Welcome"));
    EXPECT_TRUE(log.contains("> RETR setup.exe"));
    EXPECT_TRUE(log.contains("< 226 Transfer complete."));
    EXPECT_EQ(asker->ListBox1->currentRow(), asker->ListBox1->count() - 1);
    // The download record was written before the transfer.
    EXPECT_EQ(RecordFile(FolderFile()).readString("setup.exe", "Source", ""),
              "ftp://127.0.0.1:" + port + "/pub/files/setup.exe");
}

TEST_F(FtpTransferTest, ReplyWithoutAByteCountStillCompletesOn226)
{
    const std::string file = Pattern(70000, 2);
    FtpScriptedServer server("220 Ready\r\n", [](FtpSession& s, const std::string& c) { s.Standard(c); });
    server.SetFile(file);
    OpenFtp("ftp://127.0.0.1:" + QString::number(server.port()) + "/pub/setup.exe");
    asker->cbOpenWhen->setCurrentIndex(1);
    RunDownload();

    EXPECT_EQ(ReadAll(Target("setup.exe")), Bytes(file));
    EXPECT_TRUE(Idle());
    EXPECT_EQ(CountBoxes("Download Complete for setup.exe"), 1);
    // Once done, the size on disk is the whole and the figures show it.
    EXPECT_EQ(asker->lblFileSize->text(), "70000 bytes");
    EXPECT_EQ(asker->lbldlbytes->text(), "70000");
    EXPECT_EQ(asker->dg->Value(), asker->dg->Max());
    EXPECT_EQ(asker->lblETA->text(), "Complete");
    EXPECT_EQ(shell.opened, QStringList{Target("setup.exe")});
    EXPECT_FALSE(RecordFile(FolderFile()).readString("setup.exe", "LastOpened", "").isEmpty());
    for (const QString& line : Log())
        EXPECT_FALSE(line.startsWith("FTP Error#")) << line.toStdString();
}

// Without an announced size the speed and the average still follow the
// bytes; the time to arrival stays unknown.
TEST_F(FtpTransferTest, StatisticsFollowTheBytesWhenNoSizeIsAnnounced)
{
    FtpScriptedServer server("220 Ready\r\n", [&](FtpSession& s, const std::string& c) {
        if (c.rfind("RETR", 0) != 0)
            return s.Standard(c);
        s.AcceptData();
        s.Reply("125 Data connection already open. Transfer starting.");
        s.SendData(std::string(50000, 'x'));
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // read whole before the rest comes
        s.SendData(std::string(50000, 'y'));
        s.CloseData();
        s.Reply("226 Transfer complete.");
    });
    OpenFtp("ftp://127.0.0.1:" + QString::number(server.port()) + "/pub/setup.exe");
    // A tick as the count passes the first part: 50,000 bytes in 5 seconds.
    QStringList figures;
    asker->cmdOK->click();
    QObject::connect(asker->Transfer(), &TTransferJob::Progressed, asker, [&](qint64 count) {
        if (count < 50000 || !figures.isEmpty())
            return;
        asker->SpeedTick(asker->StartTick + 5000);
        figures << QString::number(count) << asker->lblSpeed->text() << asker->lblAverage->text()
                << asker->lblETA->text();
    });
    WaitIdle();
    EXPECT_EQ(figures, (QStringList{"50000", "100000 bps", "100000 bps", "?"}));
    EXPECT_EQ(ReadAll(Target("setup.exe")).size(), 100000);
}

// A second Download pressed while a first one runs goes on inside the first
// one's wait. The first, finished meanwhile, opens its file and exits then,
// not once the second has ended.
TEST_F(FtpTransferTest, ADownloadFinishedUnderAnotherOneOpensAndExitsAtOnce)
{
    const std::string file1 = Pattern(40000, 4), file2 = Pattern(30000, 5);
    const auto script = [](const std::string& file, int pauseMs) {
        return [file, pauseMs](FtpSession& s, const std::string& c) {
            if (c.rfind("RETR", 0) != 0)
                return s.Standard(c);
            s.AcceptData();
            s.Reply("150 Opening BINARY mode data connection (" + std::to_string(file.size()) + " bytes)");
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            s.SendData(file);
            s.CloseData();
            s.Reply("226 Transfer complete.");
        };
    };
    FtpScriptedServer server1("220 Ready\r\n", script(file1, 300)), server2("220 Ready\r\n", script(file2, 1500));
    const QPointer<TfrmAsker> second = OpenFtp("ftp://127.0.0.1:" + QString::number(server2.port()) + "/second.zip");
    const QPointer<TfrmAsker> first = OpenFtp("ftp://127.0.0.1:" + QString::number(server1.port()) + "/first.zip");
    first->cbOpenWhen->setCurrentIndex(1);
    first->cbClose->setChecked(true);
    // Download in the second dialog as soon as the first one's RETR is answered.
    QObject::connect(first->ListBox1->model(), &QAbstractItemModel::rowsInserted, second, [&](auto, int row) {
        if (first->ListBox1->item(row)->text().startsWith("< 150"))
            QMetaObject::invokeMethod(second->cmdOK, &QPushButton::click, Qt::QueuedConnection);
    });
    QStringList doneFirst;
    QObject::connect(second->dg, &TAnotherGauge::OnChange, second, [&](qint64 v) {
        if (v == qint64(file2.size()))
            doneFirst << shell.opened << QString::number(first && first->isVisible());
    });

    first->cmdOK->click();
    QElapsedTimer clock;
    clock.start();
    while ((first || second->IsBusy() || second->ListBox1->count() == 0) && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(doneFirst, (QStringList{Target("first.zip"), "0"}));
    EXPECT_EQ(ReadAll(Target("first.zip")), Bytes(file1));
    EXPECT_EQ(ReadAll(Target("second.zip")), Bytes(file2));
    delete second.data();
}

TEST_F(FtpTransferTest, ResumeSendsRestAndTheGaugeStartsPartFull)
{
    const std::string file = Pattern(50000, 3);
    long long restart = 0;
    FtpScriptedServer server("220 Ready\r\n", [&](FtpSession& s, const std::string& c) {
        AnnouncingRetr(s, c, file, restart);
    });
    QDir().mkpath(home.path() + "Programs/Utilities");
    WriteAll(Target("setup.exe"), Bytes(file.substr(0, 20000)));
    OpenFtp("ftp://127.0.0.1:" + QString::number(server.port()) + "/pub/setup.exe");
    QList<qint64> values;
    QObject::connect(asker->dg, &TAnotherGauge::OnChange, asker, [&](qint64 v) { values << v; });
    RunDownload();

    EXPECT_TRUE(Sent(server, "REST 20000"));
    EXPECT_EQ(ReadAll(Target("setup.exe")), Bytes(file));
    // cmdOKClick empties the gauge; the first value of the transfer is the
    // part already on disk.
    ASSERT_GE(values.size(), 3);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 20000);
    EXPECT_EQ(values.back(), 50000);
    EXPECT_EQ(CountBoxes("Download Complete for"), 1);
    // The figures count the 30,000 bytes that came, not the 20,000 on disk.
    asker->SpeedTick(asker->StartTick + 1000);
    EXPECT_EQ(asker->lblSpeed->text(), "60000 bps");
    EXPECT_EQ(asker->lblAverage->text(), "300000 bps");
}

TEST_F(FtpTransferTest, EmptyPartialFileSendsNoRest)
{
    const std::string file = Pattern(3000, 4);
    FtpScriptedServer server("220 Ready\r\n", [](FtpSession& s, const std::string& c) { s.Standard(c); });
    server.SetFile(file);
    QDir().mkpath(home.path() + "Programs/Utilities");
    WriteAll(Target("setup.exe"), QByteArray());
    OpenFtp("ftp://127.0.0.1:" + QString::number(server.port()) + "/pub/setup.exe");
    RunDownload();
    for (const std::string& v : Verbs(server))
        EXPECT_NE(v, "REST");
    EXPECT_EQ(ReadAll(Target("setup.exe")), Bytes(file));
}

TEST_F(FtpTransferTest, AddressWithoutADirectorySendsNoCwd)
{
    const std::string file = Pattern(4096, 5);
    FtpScriptedServer server("220 Ready\r\n", [](FtpSession& s, const std::string& c) { s.Standard(c); });
    server.SetFile(file);
    OpenFtp("ftp://127.0.0.1:" + QString::number(server.port()) + "/setup.exe");
    asker->UrlBase = "ftp://127.0.0.1:" + QString::number(server.port()); // no "/" at all
    RunDownload();
    EXPECT_EQ(Client().HostDirName, "");
    EXPECT_EQ(Verbs(server), (std::vector<std::string>{"USER", "PASS", "TYPE", "SIZE", "PASV", "RETR", "QUIT"}));
    EXPECT_EQ(ReadAll(Target("setup.exe")), Bytes(file));
    EXPECT_EQ(CountBoxes("Download Complete for"), 1);
}

TEST_F(FtpTransferTest, LoginAndPortFromTheAddress)
{
    const std::string file = Pattern(5000, 6);
    FtpScriptedServer server("220 Ready\r\n", [](FtpSession& s, const std::string& c) {
        if (c == "PASS secret" || c == "PASS fetchlark@example.org")
            s.Reply("230 Welcome.");
        else if (c.rfind("PASS", 0) == 0)
            s.Reply("530 Login incorrect.");
        else
            s.Standard(c);
    });
    server.SetFile(file);
    OpenFtp("ftp://user:secret@127.0.0.1:" + QString::number(server.port()) + "/home/setup.exe");
    RunDownload();
    EXPECT_TRUE(Sent(server, "USER user"));
    EXPECT_TRUE(Sent(server, "PASS secret"));
    EXPECT_EQ(Client().HostName, "127.0.0.1");
    EXPECT_EQ(ReadAll(Target("setup.exe")), Bytes(file));

    // The next download in the same dialog without a login is anonymous again.
    server.SetFile("x");
    QFile::remove(Target("setup.exe"));
    asker->UrlBase = "ftp://127.0.0.1:" + QString::number(server.port()) + "/home/";
    RunDownload();
    EXPECT_EQ(Client().UserName, "anonymous");
    EXPECT_EQ(Client().PassWord, "fetchlark@example.org");
    EXPECT_EQ(ReadAll(Target("setup.exe")), "x") << Log().join("\n").toStdString();
}

TEST_F(FtpTransferTest, WithoutAPortTheAddressUsesPort21)
{
    {
        QTcpSocket probe;
        probe.connectToHost("127.0.0.1", 21);
        if (probe.waitForConnected(1000))
            GTEST_SKIP() << "something listens on port 21 here";
    }
    OpenFtp("ftp://127.0.0.1/pub/setup.exe");
    RunDownload();
    EXPECT_EQ(Client().Port, "21");
    EXPECT_EQ(Client().UserName, "anonymous");
    // Nobody answers on 21: the failure is logged and the dialog is Idle.
    const QStringList log = Log();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.filter("FTP Error#").size() == 1) << log.join("\n").toStdString();
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(asker->NoFollowUp);
}

// ---------------------------------------------------------------------------
// Failures

TEST_F(FtpTransferTest, ServerErrorLeavesTheDialogIdleWithTheErrorLine)
{
    FtpScriptedServer server("220 Ready\r\n", [](FtpSession& s, const std::string& c) {
        if (c.rfind("RETR", 0) == 0)
            s.Reply("550 No such file or directory.");
        else
            s.Standard(c);
    });
    OpenFtp("ftp://127.0.0.1:" + QString::number(server.port()) + "/pub/missing.exe");
    asker->cbOpenWhen->setCurrentIndex(1);
    asker->cbClose->setChecked(true);
    RunDownload();

    ASSERT_FALSE(asker.isNull());
    EXPECT_TRUE(asker->isVisible()); // no auto-exit
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(asker->Button2->isEnabled());
    EXPECT_TRUE(Log().contains("FTP Error#550 - last Response was: '550 No such file or directory.'"))
        << Log().join("\n").toStdString();
    EXPECT_TRUE(shell.opened.isEmpty());
    EXPECT_EQ(CountBoxes("Download Complete"), 0);
    EXPECT_FALSE(asker->tmrDLSpeed->isActive());
}

TEST_F(FtpTransferTest, RefusedLoginSkipsTheTransfer)
{
    FtpScriptedServer server("220 Ready\r\n", [](FtpSession& s, const std::string& c) {
        if (c.rfind("PASS", 0) == 0)
            s.Reply("530 Login incorrect.");
        else
            s.Standard(c);
    });
    OpenFtp("ftp://127.0.0.1:" + QString::number(server.port()) + "/pub/setup.exe");
    RunDownload();
    EXPECT_TRUE(Log().contains("FTP Error#530 - last Response was: '530 Login incorrect.'"));
    EXPECT_EQ(Log().filter("FTP Error#").size(), 1);
    for (const std::string& v : Verbs(server))
        EXPECT_TRUE(v == "USER" || v == "PASS") << v;
    EXPECT_TRUE(Idle());
    EXPECT_FALSE(QFile::exists(Target("setup.exe")));
}

TEST_F(FtpTransferTest, SilentServerTimesOutWithTheErrorLine)
{
    FtpScriptedServer server("220 Ready\r\n", [](FtpSession& s, const std::string& c) {
        if (c.rfind("CWD", 0) != 0) // CWD is never answered
            s.Standard(c);
    });
    OpenFtp("ftp://127.0.0.1:" + QString::number(server.port()) + "/pub/setup.exe");
    asker->FtpTimeout = 1;
    asker->cbClose->setChecked(true);
    RunDownload();
    ASSERT_FALSE(asker.isNull());
    EXPECT_TRUE(Log().contains("FTP Error#426 - last Response was: '426 Timeout'")) << Log().join("\n").toStdString();
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(asker->isVisible());
    for (const std::string& v : Verbs(server))
        EXPECT_NE(v, "RETR");
}

TEST_F(FtpTransferTest, BadServersAndFilesEndWithTheirCodeAndLeaveTheDialogIdle)
{
    struct Case {
        const char* name;
        std::string greeting;
        FtpScriptedServer::Script script;
        bool targetIsFolder;
        QString expected; // the error line, or its start
    };
    const auto standard = [](FtpSession& s, const std::string& c) { s.Standard(c); };
    const std::vector<Case> cases = {
        {"control closed mid-reply", "220 Ready\r\n",
         [](FtpSession& s, const std::string& c) {
             if (c.rfind("CWD", 0) == 0) {
                 s.SendRaw("250-Directory changed");
                 s.CloseControl();
             } else {
                 s.Standard(c);
             }
         },
         false, "FTP Error#500 - last Response was: '500 Connection closed by the server'"},
        {"reply line of 4 KiB", "220 " + std::string(5000, 'x'), standard, false,
         "FTP Error#500 - last Response was: '500 Reply line too long'"},
        {"PASV garbage", "220 Ready\r\n",
         [](FtpSession& s, const std::string& c) {
             if (c == "PASV")
                 s.Reply("227 Entering passive mode (what,ever).");
             else
                 s.Standard(c);
         },
         false,
         "FTP Error#550 - last Response was: 'Unable to establish data connection, invalid reply: 227 Entering "
         "passive mode (what,ever).'"},
        {"local file cannot be opened", "220 Ready\r\n", standard, true,
         "FTP Error#550 - last Response was: 'Unable to open local file "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FtpScriptedServer server(c.greeting, c.script);
        server.SetFile("content");
        QFile::remove(Target("setup.exe"));
        if (c.targetIsFolder) {
            ASSERT_TRUE(QDir().mkpath(Target("setup.exe")));
        }
        dialogs.clear();
        OpenFtp("ftp://127.0.0.1:" + QString::number(server.port()) + "/pub/setup.exe");
        asker->cbOpenWhen->setCurrentIndex(1);
        RunDownload();
        const QStringList errors = Log().filter("FTP Error#");
        ASSERT_EQ(errors.size(), 1) << Log().join("\n").toStdString();
        EXPECT_TRUE(errors.front().startsWith(c.expected)) << errors.front().toStdString();
        EXPECT_TRUE(Idle());
        EXPECT_EQ(CountBoxes("Download Complete"), 0);
        EXPECT_TRUE(shell.opened.isEmpty());
        if (!c.targetIsFolder) {
            EXPECT_FALSE(QFile::exists(Target("setup.exe"))) << "an empty file the download made stays behind";
        }
        delete asker.data();
    }
}

TEST_F(FtpTransferTest, TransferShorterThanAnnouncedFailsAndKeepsThePartialFile)
{
    const std::string file = Pattern(200000, 9);
    FtpScriptedServer server("220 Ready\r\n", [&file](FtpSession& s, const std::string& c) {
        if (c.rfind("RETR", 0) != 0)
            return s.Standard(c);
        s.AcceptData();
        s.Reply("150 Opening BINARY mode data connection for setup.exe (200000 bytes)");
        s.SendData(file.substr(0, 100000));
        s.CloseData();
        s.Reply("226 Transfer complete.");
    });
    OpenFtp("ftp://127.0.0.1:" + QString::number(server.port()) + "/pub/setup.exe");
    asker->cbOpenWhen->setCurrentIndex(1);
    RunDownload();
    EXPECT_TRUE(Log().contains("Failed : the server sent 100000 of 200000 bytes; the partial file is kept"))
        << Log().join("\n").toStdString();
    EXPECT_EQ(CountBoxes("Download Complete"), 0);
    EXPECT_EQ(ReadAll(Target("setup.exe")), Bytes(file.substr(0, 100000)));
    EXPECT_NE(asker->lblETA->text(), "Complete");
    EXPECT_TRUE(shell.opened.isEmpty());
    EXPECT_TRUE(Idle());
}

// ---------------------------------------------------------------------------
// REST refused

class RestRefusedTest : public FtpTransferTest {
protected:
    void SetUp() override
    {
        FtpTransferTest::SetUp();
        file = Pattern(9000, 7);
        server = std::make_unique<FtpScriptedServer>("220 Ready\r\n", [this](FtpSession& s, const std::string& c) {
            if (c.rfind("REST", 0) == 0)
                s.Reply("504 Command not implemented for that parameter.");
            else
                s.Standard(c);
        });
        server->SetFile(file);
        QDir().mkpath(home.path() + "Programs/Utilities");
        WriteAll(Target("setup.exe"), "PARTIAL");
        OpenFtp("ftp://127.0.0.1:" + QString::number(server->port()) + "/pub/setup.exe");
        asker->cbOpenWhen->setCurrentIndex(1);
    }
    std::string file;
    std::unique_ptr<FtpScriptedServer> server;
};

TEST_F(RestRefusedTest, YesRestartsFromTheBeginningIntoANewFile)
{
    dialogs.answer(IDYES);
    RunDownload();

    ASSERT_GE(dialogs.boxes().size(), 1);
    const MessageRequest& q = dialogs.boxes().front();
    EXPECT_EQ(q.caption, "Can't resume download");
    EXPECT_EQ(q.text, kNoResumeText);
    EXPECT_EQ(q.buttons, MB_YESNO);
    EXPECT_TRUE(Log().contains("Site does not permit download resuming."));
    // REST 504: no RETR on that session; the restart logs in again and
    // retrieves without REST.
    EXPECT_EQ(Verbs(*server), (std::vector<std::string>{"USER", "PASS", "CWD", "TYPE", "SIZE", "PASV", "REST", "USER",
                                                        "PASS", "CWD", "TYPE", "PASV", "RETR", "QUIT"}));
    EXPECT_EQ(ReadAll(Target("setup.exe")), Bytes(file));
    EXPECT_EQ(CountBoxes("Download Complete for setup.exe"), 1);
    EXPECT_FALSE(asker->RestartFtp);
    EXPECT_TRUE(Idle());
    // The outer run finishes the job once: one open.
    EXPECT_EQ(shell.opened, QStringList{Target("setup.exe")});
    EXPECT_EQ(Log().filter("FTP Error#").size(), 0);
}

TEST_F(RestRefusedTest, NoLeavesThePartialFileUntouched)
{
    dialogs.answer(IDNO);
    asker->cbClose->setChecked(true);
    RunDownload();
    EXPECT_EQ(dialogs.texts(), QStringList{kNoResumeText});
    EXPECT_EQ(ReadAll(Target("setup.exe")), "PARTIAL");
    for (const std::string& v : Verbs(*server))
        EXPECT_NE(v, "RETR");
    ASSERT_FALSE(asker.isNull());
    EXPECT_TRUE(asker->isVisible());
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(shell.opened.isEmpty());
}

// ---------------------------------------------------------------------------
// A real server

class FtpRealServerTest : public FtpTransferTest {
protected:
    static void SetUpTestSuite()
    {
        root = new QTemporaryDir;
        QDir(root->path()).mkpath("pub/files");
        content = new QByteArray(Bytes(Pattern(3 * 1024 * 1024 + 321, 8)));
        WriteAll(root->path() + "/pub/files/setup.bin", *content);
        server = new PyFtpServer(root->path());
    }
    static void TearDownTestSuite()
    {
        delete server;
        delete content;
        delete root;
    }
    void SetUp() override
    {
        FtpTransferTest::SetUp();
        ASSERT_TRUE(server->isRunning()) << server->output().toStdString();
    }
    QString Url() const { return "ftp://127.0.0.1:" + QString::number(server->port()) + "/pub/files/setup.bin"; }

    static inline QTemporaryDir* root = nullptr;
    static inline QByteArray* content = nullptr;
    static inline PyFtpServer* server = nullptr;
};

TEST_F(FtpRealServerTest, FreshDownloadIsByteIdenticalAndRecorded)
{
    OpenFtp(Url());
    asker->cbOpenWhen->setCurrentIndex(1);
    RunDownload();
    EXPECT_EQ(ReadAll(Target("setup.bin")), *content);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(CountBoxes("Download Complete for setup.bin"), 1);
    EXPECT_EQ(asker->lbldlbytes->text(), QString::number(content->size()));
    EXPECT_EQ(asker->lblETA->text(), "Complete");
    EXPECT_EQ(shell.opened, QStringList{Target("setup.bin")});
    const RecordFile record(FolderFile());
    EXPECT_EQ(record.readString("setup.bin", "Source", ""), Url());
    EXPECT_EQ(record.readString("setup.bin", "Desc", ""), "A setup program");
    EXPECT_FALSE(record.readString("setup.bin", "LastOpened", "").isEmpty());
    EXPECT_EQ(Log().filter("FTP Error#").size(), 0) << Log().join("\n").toStdString();
}

TEST_F(FtpRealServerTest, ResumedDownloadIsByteIdentical)
{
    QDir().mkpath(home.path() + "Programs/Utilities");
    WriteAll(Target("setup.bin"), content->left(1024 * 1024 + 5));
    OpenFtp(Url());
    RunDownload();
    EXPECT_TRUE(Log().contains("> REST 1048581")) << Log().join("\n").toStdString();
    EXPECT_EQ(ReadAll(Target("setup.bin")), *content);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(CountBoxes("Download Complete for setup.bin"), 1);
}

TEST_F(FtpRealServerTest, AutoExitClosesTheDialogAfterADownload)
{
    OpenFtp(Url());
    asker->cbClose->setChecked(true);
    asker->cbDefault->setChecked(false);
    RunDownload();
    EXPECT_EQ(ReadAll(Target("setup.bin")), *content);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(asker.isNull() || !asker->isVisible());
}

// A browser hands over names escaped: the server is asked for the real ones.
TEST_F(FtpRealServerTest, EscapedFolderAndFileNamesAreFetched)
{
    QDir(root->path()).mkpath("pub/my files");
    WriteAll(root->path() + "/pub/my files/read me \u00fc.bin", "escaped names");
    OpenFtp("ftp://127.0.0.1:" + QString::number(server->port()) + "/pub/my%20files/read%20me%20%C3%BC.bin");
    RunDownload();
    EXPECT_EQ(ReadAll(Target("read%20me%20%C3%BC.bin")), "escaped names") << Log().join("\n").toStdString();
    EXPECT_EQ(CountBoxes("Download Complete for "), 1);
}

TEST_F(FtpRealServerTest, MissingFileOnTheServer)
{
    OpenFtp("ftp://127.0.0.1:" + QString::number(server->port()) + "/pub/files/nothere.bin");
    RunDownload();
    const QStringList errors = Log().filter("FTP Error#550 - last Response was: '550 ");
    EXPECT_EQ(errors.size(), 1) << Log().join("\n").toStdString();
    EXPECT_TRUE(Idle());
    EXPECT_FALSE(QFile::exists(Target("nothere.bin")));
}

// A named login's path is relative to its login folder; "%2F" names the
// root; an anonymous login keeps the absolute folder.
TEST_F(FtpTransferTest, NamedLoginPathsStartInTheLoginFolder)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath("backup");
    QDir(root.path()).mkpath("home/user/backup");
    WriteAll(root.path() + "/backup/file.tar", "server root");
    WriteAll(root.path() + "/home/user/backup/file.tar", "login folder");
    PyFtpServer server(root.path(), "user", "secret", root.path() + "/home/user");
    ASSERT_TRUE(server.isRunning()) << server.output().toStdString();
    const QString host = "127.0.0.1:" + QString::number(server.port());
    struct Case {
        QString url;
        QByteArray content;
        QString cwd;
    };
    const QList<Case> cases{
        {"ftp://user:secret@" + host + "/backup/file.tar", "login folder", "> CWD backup"},
        {"ftp://user:secret@" + host + "/%2Fbackup/file.tar", "server root", "> CWD /"},
        {"ftp://" + host + "/backup/file.tar", "server root", "> CWD /backup/"},
    };
    for (const Case& c : cases) {
        QFile::remove(Target("file.tar"));
        OpenFtp(c.url);
        RunDownload();
        EXPECT_EQ(ReadAll(Target("file.tar")), c.content) << Log().join("\n").toStdString();
        EXPECT_TRUE(Log().contains(c.cwd)) << c.url.toStdString();
        delete asker.data();
    }
}

} // namespace
} // namespace flk::test
