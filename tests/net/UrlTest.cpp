// Every reading of an address: the HTTP client's split, relative
// references, names, bases, protocols and ftp targets.
#include "Url.h"

#include <gtest/gtest.h>

namespace flk::test {
namespace {

TEST(UrlSplit, PartsOfTheClientsSplit)
{
    TUrlParts p = Url::SplitUrl("http://user:pw@host.example:8080/dir/file.zip?x=1");
    EXPECT_EQ(p.Proto, "http");
    EXPECT_EQ(p.User, "user");
    EXPECT_EQ(p.Pass, "pw");
    EXPECT_EQ(p.Host, "host.example");
    EXPECT_EQ(p.Port, "8080");
    EXPECT_EQ(p.Path, "/dir/file.zip?x=1");
    p = Url::SplitUrl("/only/path");
    EXPECT_EQ(p.Proto, "http");
    EXPECT_EQ(p.Path, "/only/path");
    EXPECT_TRUE(p.Host.isEmpty());
    p = Url::SplitUrl("//host2/p"); // the rest starts after the first "/" only
    EXPECT_TRUE(p.Host.isEmpty());
    EXPECT_EQ(p.Path, "/host2/p");
    p = Url::SplitUrl("HTTP:rel/x");
    EXPECT_EQ(p.Proto, "http");
    EXPECT_EQ(p.Path, "rel/x");
    p = Url::SplitUrl("example.org");
    EXPECT_TRUE(p.Proto.isEmpty());
    EXPECT_EQ(p.Host, "example.org");
    EXPECT_TRUE(p.Path.isEmpty());
    p = Url::SplitUrl("ftp://a@b@c:21");
    EXPECT_EQ(p.User, "a@b");
    EXPECT_EQ(p.Host, "c");
    EXPECT_EQ(p.Port, "21");
    p = Url::SplitUrl("http://[::1]:8080/x");
    EXPECT_EQ(p.Host, "::1");
    EXPECT_EQ(p.Port, "8080");
    EXPECT_EQ(Url::SplitUrl("http://[::1]/x").Port, "");
}

TEST(UrlSplit, DocumentNameOfAPath)
{
    EXPECT_EQ(Url::DocName(""), "document.htm");
    EXPECT_EQ(Url::DocName("/"), "document.htm");
    EXPECT_EQ(Url::DocName("/a/b.zip?x=1/y"), "y");
    EXPECT_EQ(Url::DocName("/a/b.zip?x=1"), "b.zip");
    EXPECT_EQ(Url::DocName("/a/dir/"), "dir");
}

TEST(UrlSplit, RequestTargetIsEncodedOnlyWhereHttpRequiresIt)
{
    EXPECT_EQ(Url::RequestTarget("/a/файл.bin"), "/a/%D1%84%D0%B0%D0%B9%D0%BB.bin");
    EXPECT_EQ(Url::RequestTarget("/my file.bin?q=a b"), "/my%20file.bin?q=a%20b");
    EXPECT_EQ(Url::RequestTarget("/a%20b/100%.zip"), "/a%20b/100%25.zip");
    EXPECT_EQ(Url::RequestTarget("/x.cgi?a=1&b=(2)*3:@;,+$!~'"), "/x.cgi?a=1&b=(2)*3:@;,+$!~'");
    EXPECT_EQ(Url::RequestTarget("/f.zip#part"), "/f.zip");
    EXPECT_EQ(Url::RequestTarget(""), "/");
    EXPECT_EQ(Url::RequestTarget("/a\"<>\\^`{|}"), "/a%22%3C%3E%5C%5E%60%7B%7C%7D");
}

TEST(UrlResolve, ReferencesAgainstTheAddressTheyCameFrom)
{
    const QString base = QStringLiteral("http://host:8080/a/b/file.zip?x=1");
    EXPECT_EQ(Url::Resolve(base, "ftp://other/pub/f.zip"), "ftp://other/pub/f.zip");
    EXPECT_EQ(Url::Resolve(base, "/new/f.zip"), "http://host:8080/new/f.zip");
    EXPECT_EQ(Url::Resolve(base, "//mirror/f.zip"), "http://mirror/f.zip");
    EXPECT_EQ(Url::Resolve(base, "g.zip"), "http://host:8080/a/b/g.zip");
    EXPECT_EQ(Url::Resolve(base, "../c/./g.zip"), "http://host:8080/a/c/g.zip");
    EXPECT_EQ(Url::Resolve(base, "../../../g.zip"), "http://host:8080/g.zip");
    EXPECT_EQ(Url::Resolve(base, "?y=2"), "http://host:8080/a/b/file.zip?y=2");
    EXPECT_EQ(Url::Resolve(base, "g.zip?u=http://x/"), "http://host:8080/a/b/g.zip?u=http://x/");
    EXPECT_EQ(Url::Resolve("http://host", "g.zip"), "http://host/g.zip");
    EXPECT_EQ(Url::Resolve("http://u:p@host/d/f", "g"), "http://u:p@host/d/g");
    // Without an absolute base there is nothing to resolve against.
    EXPECT_EQ(Url::Resolve("/only/path", "g.zip"), "g.zip");
}

TEST(UrlNames, FileNameBaseAndProtocol)
{
    EXPECT_EQ(Url::FileName("http://host/dir/file.zip"), "file.zip");
    EXPECT_EQ(Url::Folder("http://host/dir/file.zip"), "http://host/dir/");
    EXPECT_EQ(Url::FileName("noslash"), "noslash");
    EXPECT_EQ(Url::Folder("noslash"), "");

    EXPECT_EQ(Url::HandOffFileName("http://host:8080/a/b.exe"), "b.exe");
    EXPECT_EQ(Url::HandOffFileName("http://host/get?f=x:y"), "y");
    EXPECT_EQ(Url::HandOffFileName("http://h/a/b*c?d\"e<f>g|h.txt"), "bcdefgh.txt");
    EXPECT_EQ(Url::HandOffFileName("http://host/dir/"), "");

    EXPECT_EQ(Url::WithoutName("http://host/dir/file.zip", "file.zip"), "http://host/dir/");
    EXPECT_EQ(Url::WithoutName("http://host/dir/", ""), "http://host/dir/");
    EXPECT_EQ(Url::WithoutName("http://host/dir/x", "nothere"), "http://host/dir/x");
    // A short name that also occurs in the host or folder leaves them whole.
    EXPECT_EQ(Url::WithoutName("ftp://files.example.org/pub/s", "s"), "ftp://files.example.org/pub/");

    EXPECT_EQ(Url::ProtocolBeforeSlash("http://host/x"), "http");
    EXPECT_EQ(Url::ProtocolBeforeSlash("ftp://host/x"), "ftp");
    EXPECT_EQ(Url::ProtocolBeforeSlash("host"), "");
    EXPECT_EQ(Url::RecordedProtocol("ftp://host/x"), "ftp");
    EXPECT_EQ(Url::RecordedProtocol("FTP://host/x"), "http");
    EXPECT_EQ(Url::RecordedProtocol("https://host/x"), "http");

    EXPECT_EQ(Url::TransferFor("http"), TTransfer::Http);
    EXPECT_EQ(Url::TransferFor("HTTPS"), TTransfer::Http);
    EXPECT_EQ(Url::TransferFor("ftp"), TTransfer::Ftp);
    EXPECT_EQ(Url::TransferFor(""), TTransfer::Ftp);
    EXPECT_EQ(Url::DefaultPort("http"), "80");
    EXPECT_EQ(Url::DefaultPort("https"), "443");
}

TEST(UrlFtp, HostAndFolderOfAPlainAddress)
{
    const TFtpTarget a = Url::SplitFtpBase("ftp://ftp.example.com/pub/files/");
    EXPECT_EQ(a.HostName, "ftp.example.com");
    EXPECT_EQ(a.HostDirName, "/pub/files/");
    EXPECT_EQ(a.Port, "");
    EXPECT_EQ(a.UserName, "");
    EXPECT_EQ(a.PassWord, "");
    EXPECT_EQ(Url::SplitFtpBase("ftp://ftp.example.com").HostDirName, "");
    EXPECT_EQ(Url::SplitFtpBase("ftp://ftp.example.com/").HostDirName, "/");
    // Only the first lower-case scheme goes; without one the text is host and folder.
    EXPECT_EQ(Url::SplitFtpBase("ftp://host/mirror/ftp://x/").HostDirName, "/mirror/ftp://x/");
    EXPECT_EQ(Url::SplitFtpBase("host/pub/").HostName, "host");
}

TEST(UrlFtp, PortAndLoginAreTakenOffTheHost)
{
    const TFtpTarget a = Url::SplitFtpBase("ftp://user:secret@files.example.net:2121/dir/");
    EXPECT_EQ(a.HostName, "files.example.net");
    EXPECT_EQ(a.Port, "2121");
    EXPECT_EQ(a.UserName, "user");
    EXPECT_EQ(a.PassWord, "secret");
    EXPECT_EQ(a.HostDirName, "/dir/");
    const TFtpTarget userOnly = Url::SplitFtpBase("ftp://mirror@host/x/");
    EXPECT_EQ(userOnly.UserName, "mirror");
    EXPECT_EQ(userOnly.PassWord, "");
    // Percent-decoded, split at the last "@".
    const TFtpTarget enc = Url::SplitFtpBase("ftp://me%40home.org:p%3Ass%20w@host/d/");
    EXPECT_EQ(enc.UserName, "me@home.org");
    EXPECT_EQ(enc.PassWord, "p:ss w");
    EXPECT_EQ(Url::SplitFtpBase("ftp://me@home.org:pw@host/d/").UserName, "me@home.org");
    // What is not a port stays with the host.
    EXPECT_EQ(Url::SplitFtpBase("ftp://host:ftp/").HostName, "host:ftp");
    EXPECT_EQ(Url::SplitFtpBase("ftp://host:70000/").HostName, "host:70000");
    EXPECT_EQ(Url::SplitFtpBase("ftp://host:0/").Port, "");
    const TFtpTarget v6 = Url::SplitFtpBase("ftp://[::1]:2121/pub/");
    EXPECT_EQ(v6.HostName, "::1");
    EXPECT_EQ(v6.Port, "2121");
}

} // namespace
} // namespace flk::test
