#include "testsupport/server/server_properties.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseServerPropertiesTest, ReadsLikeTheLauncher) {
  struct Case {
    const char* text;
    int httpPort;
    int shutdownPort;
    const char* ip;
    const char* word;
  } cases[] = {
      {"", 0, 0, "", "HMMMUHZFIQL"},
      {"zandrel.httpPort = 8500\nzandrel.shutdownPort=9000", 8500, 9000, "", "HMMMUHZFIQL"},
      {"#zandrel.shutdownPort=9000\r\n", 0, 0, "", "HMMMUHZFIQL"},
      {"zandrel.httpPort=8500\n  ! zandrel.httpPort=1\n\t# zandrel.httpPort=2", 8500, 0, "", "HMMMUHZFIQL"},
      {"\xEF\xBB\xBFzandrel.httpPort=8500", 8500, 0, "", "HMMMUHZFIQL"},
      {"zandrel.ip=127.0.0.1\nzandrel.ipv6=::1\n", 0, 0, "127.0.0.1", "HMMMUHZFIQL"},
      {"zandrel.httpPort=8500 remark\nzandrel.httpPort=abc\nzandrel.httpPort=", 8500, 0, "", "HMMMUHZFIQL"},
      {"zandrel.httpPort 8500", 0, 0, "", "HMMMUHZFIQL"},
      {"zandrel.httpPort=1\nzandrel.httpPort=2\n", 2, 0, "", "HMMMUHZFIQL"},
      {"zandrel.httpPort=-3\nzandrel.shutdownPort=+4", -3, 4, "", "HMMMUHZFIQL"},
      {"zandrel.httpPort=7\nzandrel.httpPort=2147483648\n", 7, 0, "", "HMMMUHZFIQL"},
      {"zandrel.ip= 10.0.0.1\r\n", 0, 0, " 10.0.0.1", "HMMMUHZFIQL"},
      {"zandrel.ip=1.2.3.4=5\n", 0, 0, "1.2.3.4=5", "HMMMUHZFIQL"},
      {"zandrel.ipAddress=1.2.3.4\n", 0, 0, "", "HMMMUHZFIQL"},
      {"zandrel.shutdownCommand=STOP NOW \r\n", 0, 0, "", "STOP NOW "},
      {"zandrel.shutdownCommand=\n", 0, 0, "", "HMMMUHZFIQL"},
      {"zandrel.shutdownCommand=a=b\nx\n", 0, 0, "", "a=b"},
  };
  for (const Case& c : cases) {
    ServerProperties p = ParseServerProperties(c.text);
    EXPECT_EQ(c.httpPort, p.httpPort) << c.text;
    EXPECT_EQ(c.shutdownPort, p.shutdownPort) << c.text;
    EXPECT_EQ(c.ip, p.ip) << c.text;
    EXPECT_EQ(c.word, p.shutdownWord) << c.text;
  }
}

}  // namespace
