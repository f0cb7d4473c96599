// Taking an ftp address apart into host, port, login and directory.
#include "FtpAddress.h"

#include <gtest/gtest.h>

namespace flk::test {
namespace {

TEST(FtpAddressTest, HostAndDirectoryOfAPlainAddress)
{
    const FtpAddress a = FtpAddress::FromUrlBase("ftp://ftp.example.com/pub/files/");
    EXPECT_EQ(a.HostName, "ftp.example.com");
    EXPECT_EQ(a.HostDirName, "/pub/files/");
    EXPECT_EQ(a.Port, "");
    EXPECT_EQ(a.UserName, "");
    EXPECT_EQ(a.PassWord, "");
}

TEST(FtpAddressTest, NoSlashLeavesTheDirectoryEmpty)
{
    const FtpAddress a = FtpAddress::FromUrlBase("ftp://ftp.example.com");
    EXPECT_EQ(a.HostName, "ftp.example.com");
    EXPECT_EQ(a.HostDirName, "");
    const FtpAddress root = FtpAddress::FromUrlBase("ftp://ftp.example.com/");
    EXPECT_EQ(root.HostDirName, "/");
}

TEST(FtpAddressTest, OnlyTheFirstLowerCaseSchemeIsRemoved)
{
    // The directory keeps a later "ftp://" as it is.
    const FtpAddress a = FtpAddress::FromUrlBase("ftp://host/mirror/ftp://x/");
    EXPECT_EQ(a.HostName, "host");
    EXPECT_EQ(a.HostDirName, "/mirror/ftp://x/");
    // Without the scheme the text is host and directory already.
    const FtpAddress bare = FtpAddress::FromUrlBase("host/pub/");
    EXPECT_EQ(bare.HostName, "host");
    EXPECT_EQ(bare.HostDirName, "/pub/");
}

TEST(FtpAddressTest, PortAndLoginAreTakenOffTheHost)
{
    const FtpAddress a = FtpAddress::FromUrlBase("ftp://user:secret@files.example.net:2121/dir/");
    EXPECT_EQ(a.HostName, "files.example.net");
    EXPECT_EQ(a.Port, "2121");
    EXPECT_EQ(a.UserName, "user");
    EXPECT_EQ(a.PassWord, "secret");
    EXPECT_EQ(a.HostDirName, "/dir/");

    const FtpAddress portOnly = FtpAddress::FromUrlBase("ftp://127.0.0.1:21000/");
    EXPECT_EQ(portOnly.HostName, "127.0.0.1");
    EXPECT_EQ(portOnly.Port, "21000");
    EXPECT_EQ(portOnly.UserName, "");

    const FtpAddress userOnly = FtpAddress::FromUrlBase("ftp://mirror@host/x/");
    EXPECT_EQ(userOnly.HostName, "host");
    EXPECT_EQ(userOnly.UserName, "mirror");
    EXPECT_EQ(userOnly.PassWord, "");
}

TEST(FtpAddressTest, LoginIsPercentDecodedAndMaySplitAtTheLastAt)
{
    const FtpAddress a = FtpAddress::FromUrlBase("ftp://me%40home.org:p%3Ass%20w@host/d/");
    EXPECT_EQ(a.UserName, "me@home.org");
    EXPECT_EQ(a.PassWord, "p:ss w");
    EXPECT_EQ(a.HostName, "host");
    const FtpAddress raw = FtpAddress::FromUrlBase("ftp://me@home.org:pw@host/d/");
    EXPECT_EQ(raw.UserName, "me@home.org");
    EXPECT_EQ(raw.PassWord, "pw");
    EXPECT_EQ(raw.HostName, "host");
}

TEST(FtpAddressTest, WhatIsNotAPortStaysWithTheHost)
{
    EXPECT_EQ(FtpAddress::FromUrlBase("ftp://host:ftp/").HostName, "host:ftp");
    EXPECT_EQ(FtpAddress::FromUrlBase("ftp://host:70000/").HostName, "host:70000");
    EXPECT_EQ(FtpAddress::FromUrlBase("ftp://host:0/").Port, "");
    const FtpAddress v6 = FtpAddress::FromUrlBase("ftp://[::1]:2121/pub/");
    EXPECT_EQ(v6.HostName, "::1");
    EXPECT_EQ(v6.Port, "2121");
}

} // namespace
} // namespace flk::test
