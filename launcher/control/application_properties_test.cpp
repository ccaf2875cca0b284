/*
 * Pins down how property texts are parsed: ParseInteger through a table of inputs, and
 * ApplyPropertiesText through the Apply helper, which parses a text into fresh properties and
 * returns them for comparison.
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
  // Leading blanks and a sign are accepted and trailing text is ignored, but a number outside the
  // int range is refused. The smallest int is written as -2147483647 - 1 because 2147483648 does
  // not fit an int literal.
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
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

ApplicationProperties Apply(const std::string& text) {
  ApplicationProperties properties;
  // A recognizable starting value: a result of 11 shows that the parser left the port alone.
  properties.httpPort = 11;
  ApplyPropertiesText(text, &properties);
  return properties;
}

TEST(ApplyPropertiesText, LineRules) {
  EXPECT_EQ(Apply("zandrel.httpPort = 8500").httpPort, 8500);
  // Text values keep the blank after the equals sign, while the number above skips it.
  EXPECT_EQ(Apply("zandrel.host = srv1").serverHost, " srv1");
  // A key is found anywhere before the equals sign, so a leading # does not disable the line, and
  // "zandrel.hostname" matches through "zandrel.host".
  EXPECT_EQ(Apply("#zandrel.shutdownPort=9000").shutdownPort, 9000);
  EXPECT_EQ(Apply("zandrel.hostname=h").serverHost, "h");
  EXPECT_EQ(Apply("zandrel.ipaddress=1.2.3.4").serverIp, "1.2.3.4");
  EXPECT_EQ(Apply("zandrel.httpPort=8500 remark").httpPort, 8500);
  EXPECT_EQ(Apply("zandrel.httpPort=letters").httpPort, 11);
  EXPECT_EQ(Apply("zandrel.httpPort=").httpPort, 11);
  EXPECT_EQ(Apply("zandrel.httpPort 8500").httpPort, 11);
  EXPECT_EQ(Apply("zandrel.ip=").serverIp, "");
  EXPECT_EQ(Apply("zandrel.ip=10.0.0.1\r\nzandrel.host=a\r\n").serverIp, "10.0.0.1");
  EXPECT_EQ(Apply("zandrel.host=a\r\n").serverHost, "a");
  EXPECT_EQ(Apply("zandrel.httpPort=1\nzandrel.httpPort=2").httpPort, 2);
  EXPECT_EQ(Apply("ZANDREL.HTTPPORT=5").httpPort, 11);
  EXPECT_EQ(Apply("zandrel.httpPort=99999999999").httpPort, 11);
  EXPECT_EQ(Apply("zandrel.shutdownPort=-1").shutdownPort, -1);
}

TEST(ApplyPropertiesText, OneLineCanSetSeveralValues) {
  // All four keys stand before the one equals sign, so each receives the 7.
  ApplicationProperties p = Apply("zandrel.httpPort zandrel.shutdownPort zandrel.host zandrel.ip=7");
  EXPECT_EQ(p.httpPort, 7);
  EXPECT_EQ(p.shutdownPort, 7);
  EXPECT_EQ(p.serverHost, "7");
  EXPECT_EQ(p.serverIp, "7");
}

TEST(ApplyPropertiesText, ShutdownWordSetting) {
  EXPECT_EQ(Apply("zandrel.shutdownCommand=SECRET").shutdownWord, "SECRET");
  EXPECT_EQ(Apply("zandrel.shutdownPort=8005").shutdownWord, "");
  // The setting's key holds none of the port keys.
  EXPECT_EQ(Apply("zandrel.shutdownCommand=8005").shutdownPort, 0);
}

TEST(ApplyPropertiesText, HugeAndBinaryInputIsHandled) {
  std::string big(1 << 20, 'x');
  EXPECT_EQ(Apply(big + "\nzandrel.httpPort=5\n").httpPort, 5);
  std::string garbage;
  // 131 is odd, so every run of 256 steps produces each byte value once, including NUL, line
  // breaks and the equals sign.
  for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>((i * 131) & 0xFF));
  ApplicationProperties p = Apply(garbage + "\nzandrel.host=" + std::string("\0\x1a\xff", 3));
  EXPECT_EQ(p.serverHost, std::string("\0\x1a\xff", 3));
}

}  // namespace
