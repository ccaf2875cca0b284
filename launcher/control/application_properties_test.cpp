/*
 * Pins down how the properties text is read: integers first, then the rules for lines, keys and
 * comments, then the shutdown word and odd input. The tests work on strings through ParseInteger
 * and ApplyPropertiesText, so no file is opened.
 */
#include "launcher/control/application_properties.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(ParseInteger, ReadsLikeTheCLibraryAndRefusesOverflow) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  // Leading blanks and one sign are taken, and reading stops at the first character that is no
  // digit, so "12abc" gives 12. At least one digit must follow the sign directly. The limits of
  // int are accepted and one step past either is refused.
  const Case cases[] = {
      {"8500", true, 8500},          {" 8500", true, 8500},
      {"\t+42", true, 42},           {"-7", true, -7},
      {"8500 remark", true, 8500},   {"12abc", true, 12},
      {"abc", false, 0},             {"", false, 0},
      {"-", false, 0},               {"+ 1", false, 0},
      {"2147483647", true, 2147483647},
      {"2147483648", false, 0},      {"-2147483648", true, -2147483647 - 1},
      {"-2147483649", false, 0},     {"99999999999999999999999", false, 0},
      {"70000", true, 70000},
  };
  for (const Case& c : cases) {
    int value = 0;
    EXPECT_EQ(ParseInteger(c.text, &value), c.ok) << c.text;
    // A refused text promises nothing about |value| here, so it is left unchecked.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

ApplicationProperties Apply(const std::string& text) {
  ApplicationProperties properties;
  // A mark that differs from the default 0: a result of 11 shows that the text left the port
  // alone.
  properties.httpPort = 11;
  ApplyPropertiesText(text, &properties);
  return properties;
}

TEST(ApplyPropertiesText, LineRules) {
  EXPECT_EQ(Apply("zandrel.httpPort = 8500").httpPort, 8500);
  // A text value keeps the blank after the =, while a number drops it because ParseInteger skips
  // leading blanks.
  EXPECT_EQ(Apply("zandrel.host = srv1").serverHost, " srv1");
  EXPECT_EQ(Apply(" \tzandrel.httpPort\f=8500").httpPort, 8500);
  EXPECT_EQ(Apply("zandrel.httpPort=8500 remark").httpPort, 8500);
  // A value that is no integer, is empty or overflows leaves the earlier port in place; it does
  // not reset it to 0.
  EXPECT_EQ(Apply("zandrel.httpPort=letters").httpPort, 11);
  EXPECT_EQ(Apply("zandrel.httpPort=").httpPort, 11);
  EXPECT_EQ(Apply("zandrel.httpPort 8500").httpPort, 11);
  EXPECT_EQ(Apply("zandrel.ip=").serverIp, "");
  // The carriage return of a CRLF line end is not part of the value, or the address would carry it
  // along.
  EXPECT_EQ(Apply("zandrel.ip=10.0.0.1\r\nzandrel.host=a\r\n").serverIp, "10.0.0.1");
  EXPECT_EQ(Apply("zandrel.host=a\r\n").serverHost, "a");
  // When a key is repeated, the last line wins.
  EXPECT_EQ(Apply("zandrel.httpPort=1\nzandrel.httpPort=2").httpPort, 2);
  EXPECT_EQ(Apply("ZANDREL.HTTPPORT=5").httpPort, 11);
  EXPECT_EQ(Apply("zandrel.httpPort=99999999999").httpPort, 11);
  // A negative port is stored as read; there is no range check at this stage.
  EXPECT_EQ(Apply("zandrel.shutdownPort=-1").shutdownPort, -1);
}

// The server reads the file as Java properties, so a key counts only as a whole key and
// never inside a comment: the probe, stop and status then reach the port the server opened.
TEST(ApplyPropertiesText, KeysAreWholeAndCommentsAreSkipped) {
  struct Case {
    const char* text;
    int httpPort;
    int shutdownPort;
    const char* host;
    const char* ip;
  };
  // The key is what stands before the first =, so "x=zandrel.httpPort=5" sets x and not the port.
  // A # or ! starts a comment only at the start of a line, after blanks, and inside a value it
  // stays. A UTF-8 byte order mark before the first key or comment is skipped. In the last row a
  // key without = gives its own text as the value.
  const Case cases[] = {
      {"zandrel.httpPort=8500\n# before the move: zandrel.httpPort=24569\n", 8500, 0, "", ""},
      {"zandrel.httpPort=8500\n  ! zandrel.httpPort=1\n\t#zandrel.httpPort=2\n", 8500, 0, "", ""},
      {"#zandrel.shutdownPort=9000", 11, 0, "", ""},
      {"zandrel.ip=127.0.0.1\nzandrel.ipv6=::1\n", 11, 0, "", "127.0.0.1"},
      {"zandrel.hostname=h\nzandrel.ipaddress=1.2.3.4", 11, 0, "", ""},
      {"my.zandrel.httpPort=5\nzandrel.httpPortOld=6", 11, 0, "", ""},
      {"zandrel.httpPort zandrel.shutdownPort zandrel.host zandrel.ip=7", 11, 0, "", ""},
      {"zandrel.host=a#b\nzandrel.ip=1.2.3.4 # old", 11, 0, "a#b", "1.2.3.4 # old"},
      {"x=zandrel.httpPort=5", 11, 0, "", ""},
      {"\xEF\xBB\xBFzandrel.httpPort=8500\r\nzandrel.host=h", 8500, 0, "h", ""},
      {"\xEF\xBB\xBF#zandrel.httpPort=1\nzandrel.shutdownPort=9", 11, 9, "", ""},
      {"zandrel.host\nzandrel.ip", 11, 0, "zandrel.host", "zandrel.ip"},
  };
  for (const Case& c : cases) {
    ApplicationProperties p = Apply(c.text);
    EXPECT_EQ(p.httpPort, c.httpPort) << c.text;
    EXPECT_EQ(p.shutdownPort, c.shutdownPort) << c.text;
    EXPECT_EQ(p.serverHost, c.host) << c.text;
    EXPECT_EQ(p.serverIp, c.ip) << c.text;
  }
}

TEST(ApplyPropertiesText, ShutdownWordSetting) {
  EXPECT_EQ(Apply("zandrel.shutdownCommand=SECRET").shutdownWord, "SECRET");
  // Still empty at this level: the default word is filled in by ReadApplicationProperties, not by
  // the text parser.
  EXPECT_EQ(Apply("zandrel.shutdownPort=8005").shutdownWord, "");
  // The setting's key holds none of the port keys.
  EXPECT_EQ(Apply("zandrel.shutdownCommand=8005").shutdownPort, 0);
}

TEST(ApplyPropertiesText, HugeAndBinaryInputIsHandled) {
  // One line of 1,048,576 characters, followed by a setting that must still be found.
  std::string big(1 << 20, 'x');
  EXPECT_EQ(Apply(big + "\nzandrel.httpPort=5\n").httpPort, 5);
  std::string garbage;
  // As 131 is odd, the products run through all 256 byte values, 16 times over in 4096 steps, so
  // line ends, = and NUL all occur among the bytes.
  for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>((i * 131) & 0xFF));
  // The explicit length 3 keeps the leading NUL and what follows it, and the value must come back
  // with all three bytes.
  ApplicationProperties p = Apply(garbage + "\nzandrel.host=" + std::string("\0\x1a\xff", 3));
  EXPECT_EQ(p.serverHost, std::string("\0\x1a\xff", 3));
}

}  // namespace
