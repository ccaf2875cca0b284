/*
 * Checks the probe rules mostly through tables, where a row holds one input and the result
 * expected for it, and a loop runs the rows through the function. The loops stream the row's input
 * or name into the expectation, so a failure tells which row broke. Enum values are cast to int so
 * that a mismatch prints as a number. The tests share no state and can run in any order. Many rows
 * sit right at a limit, so changing a constant or a comparison in the rules should show up here.
 */
#include "rules/health_probe_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One answer and its verdict. |answer| is a std::string because its size is passed on and it may
// hold a NUL.
struct StatusCase {
  std::string answer;
  bool closed;
  StatusJudgement judgement;
  int code;
  ProbeFailure failure;
};

TEST(HealthProbeRules, JudgesTheStatusLine) {
  // One byte over the limit by itself, so any line containing it is too long.
  const std::string huge(kStatusLineLimit + 1, 'x');
  // The last row fills the limit exactly: "HTTP/1.1 200 " has 13 bytes and 1011 more make 1024,
  // with the line end not counted. The row with a NUL gives its length of 18, since the string
  // would otherwise stop at the NUL.
  const StatusCase cases[] = {
      {"HTTP/1.1 200 OK\r\n", false, StatusJudgement::kPassed, 200, ProbeFailure::kNone},
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true, StatusJudgement::kPassed, 200,
       ProbeFailure::kNone},
      {"HTTP/1.0 399 Whatever\n", false, StatusJudgement::kPassed, 399, ProbeFailure::kNone},
      {"HTTP/1.1 204\r\n", false, StatusJudgement::kPassed, 204, ProbeFailure::kNone},
      {"HTTP/2.0 301 Moved\r\n", false, StatusJudgement::kPassed, 301, ProbeFailure::kNone},
      {"HTTP/1.1 199 Early\r\n", false, StatusJudgement::kFailed, 199, ProbeFailure::kStatusCode},
      {"HTTP/1.1 400 Bad Request\r\n", false, StatusJudgement::kFailed, 400,
       ProbeFailure::kStatusCode},
      {"HTTP/1.0 500 Internal Server Error\r\n", true, StatusJudgement::kFailed, 500,
       ProbeFailure::kStatusCode},
      // Partial lines wait for more, unless the peer has closed.
      {"", false, StatusJudgement::kNeedMore, 0, ProbeFailure::kNone},
      {"HT", false, StatusJudgement::kNeedMore, 0, ProbeFailure::kNone},
      {"HTTP/1.1 200 OK", false, StatusJudgement::kNeedMore, 0, ProbeFailure::kNone},
      {"HTTP/1.1 200 OK\r", false, StatusJudgement::kNeedMore, 0, ProbeFailure::kNone},
      {"HTTP/1.1 200 OK", true, StatusJudgement::kFailed, 0, ProbeFailure::kMalformed},
      {"", true, StatusJudgement::kFailed, 0, ProbeFailure::kReset},
      // Garbage fails as soon as it cannot begin a status line.
      {"SSH-2.0-x", false, StatusJudgement::kFailed, 0, ProbeFailure::kMalformed},
      {"http/1.1 200 OK\r\n", false, StatusJudgement::kFailed, 0, ProbeFailure::kMalformed},
      {"HTTP/1.1 20 OK\r\n", false, StatusJudgement::kFailed, 0, ProbeFailure::kMalformed},
      {"HTTP/1.1 2000 OK\r\n", false, StatusJudgement::kFailed, 0, ProbeFailure::kMalformed},
      {"HTTP/1.1  200 OK\r\n", false, StatusJudgement::kFailed, 0, ProbeFailure::kMalformed},
      {"HTTP/11 200 OK\r\n", false, StatusJudgement::kFailed, 0, ProbeFailure::kMalformed},
      {"HTTP/1.1 2x0 OK\r\n", false, StatusJudgement::kFailed, 0, ProbeFailure::kMalformed},
      {"\r\nHTTP/1.1 200 OK\r\n", false, StatusJudgement::kFailed, 0, ProbeFailure::kMalformed},
      // The reason phrase is not read.
      {std::string("HTTP/1.1 200 O\0K\r\n", 18), false, StatusJudgement::kPassed, 200,
       ProbeFailure::kNone},
      // A line that never ends, or ends too late, is malformed whatever it begins with.
      {"HTTP/1.1 200 " + huge, false, StatusJudgement::kFailed, 0, ProbeFailure::kMalformed},
      {"HTTP/1.1 200 " + huge + "\r\n", false, StatusJudgement::kFailed, 0,
       ProbeFailure::kMalformed},
      {"HTTP/1.1 200 " + std::string(kStatusLineLimit - 13, 'x') + "\r\n", false,
       StatusJudgement::kPassed, 200, ProbeFailure::kNone},
  };
  for (const StatusCase& c : cases) {
    StatusVerdict verdict = JudgeStatusLine(c.answer.data(), c.answer.size(), c.closed);
    // The over-long rows would flood the message, so only their first 40 bytes are shown.
    std::string shown = c.answer.substr(0, 40);
    EXPECT_EQ(static_cast<int>(c.judgement), static_cast<int>(verdict.judgement)) << shown;
    // While more bytes are needed, the code and failure carry no result, so they are not compared.
    if (c.judgement != StatusJudgement::kNeedMore) {
      EXPECT_EQ(c.code, verdict.code) << shown;
      EXPECT_EQ(static_cast<int>(c.failure), static_cast<int>(verdict.failure)) << shown;
    }
  }
}

// Plays an answer that arrives byte by byte, calling the judge again with one more byte each time.
// A code that is already readable must not pass before its line has ended.
TEST(HealthProbeRules, JudgesEveryPrefixOfAGoodAnswerWithoutPassingEarly) {
  const std::string answer = "HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\n";
  // This is an index, while |size| below is a count. The "\n" is at index 19, so sizes up to 19
  // need more and 20 is the first that passes.
  size_t lineEnd = answer.find('\n');
  for (size_t size = 0; size <= answer.size(); ++size) {
    StatusVerdict verdict = JudgeStatusLine(answer.data(), size, false);
    StatusJudgement expected =
        size > lineEnd ? StatusJudgement::kPassed : StatusJudgement::kNeedMore;
    EXPECT_EQ(static_cast<int>(expected), static_cast<int>(verdict.judgement)) << size;
  }
}

// Covers the exact text of a good request, then each reason to refuse one. After a refusal the
// buffer must be empty and not still hold the request built before.
TEST(HealthProbeRules, BuildsTheRequestAndRefusesPathsThatCouldChangeIt) {
  char buffer[kProbeRequestSize];
  size_t length = BuildProbeRequest("/health?full=1", "127.0.0.1", 8080, buffer, sizeof buffer);
  EXPECT_EQ("GET /health?full=1 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nConnection: close\r\n\r\n",
            std::string(buffer, length));
  // Reading up to the terminator gives the same text as the returned length, so the two agree on
  // where the request ends.
  EXPECT_EQ(std::string(buffer), std::string(buffer, length));
  // A port outside 1-65535 is never cut down to one inside (65616 is no port 80).
  for (int port : {0, -1, 65536, 65536 + 80}) {
    // Cut to 16 bits, 65616 would become 80, a valid port, so the check has to see the full int.
    EXPECT_EQ(0u, BuildProbeRequest("/", "127.0.0.1", port, buffer, sizeof buffer)) << port;
    EXPECT_STREQ("", buffer);
  }

  const char* const unusable[] = {"",      "health", "/a b", "/a\r\nX-Injected: 1",
                                  "/a\tb", "/\x7f",  nullptr};
  for (const char* path : unusable) {
    EXPECT_FALSE(IsProbePathUsable(path)) << (path ? path : "(null)");
    EXPECT_EQ(0u, BuildProbeRequest(path, "127.0.0.1", 80, buffer, sizeof buffer));
    EXPECT_STREQ("", buffer);
  }
  // A slash and 1022 letters make 1023 characters, the longest path that leaves room for the
  // terminator.
  std::string longest = "/" + std::string(kProbePathSize - 2, 'a');
  EXPECT_TRUE(IsProbePathUsable(longest.c_str()));
  // The longest path, address and port together show that kProbeRequestSize is enough: 1023 + 15 +
  // 5 characters and 45 of fixed text make 1088, below the 1120 available.
  EXPECT_NE(0u,
            BuildProbeRequest(longest.c_str(), "255.255.255.255", 65535, buffer, sizeof buffer));
  EXPECT_FALSE(IsProbePathUsable((longest + "a").c_str()));
  // A buffer too small gives nothing partial.
  EXPECT_EQ(0u, BuildProbeRequest("/", "127.0.0.1", 80, buffer, 20));
  EXPECT_STREQ("", buffer);
}

// Guards against swapping in a more lenient parser: inet_aton, for one, takes "127.1" and
// "0x7f.0.0.1", which must fail here.
TEST(HealthProbeRules, ParsesOnlyStrictDottedAddresses) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t address;
  };
  const Case cases[] = {
      {"127.0.0.1", true, 0x7F000001},
      {"0.0.0.0", true, 0},
      {"255.255.255.255", true, 0xFFFFFFFF},
      {"10.1.2.3", true, 0x0A010203},
      {"", false, 0},
      {"localhost", false, 0},
      {"127.1", false, 0},
      {"127.0.0.1 ", false, 0},
      {" 127.0.0.1", false, 0},
      {"256.0.0.1", false, 0},
      {"1.2.3.4.5", false, 0},
      {"1..2.3", false, 0},
      {"0x7f.0.0.1", false, 0},
      {"1.2.3.0004", false, 0},
      {"-1.2.3.4", false, 0},
      {nullptr, false, 0},
  };
  for (const Case& c : cases) {
    uint32_t address = 0;
    EXPECT_EQ(c.ok, ParseIpv4Address(c.text, &address)) << (c.text ? c.text : "(null)");
    // On failure only the return value is promised, so the address is compared for good rows
    // alone.
    if (c.ok) {
      EXPECT_EQ(c.address, address) << c.text;
    }
  }
}

TEST(HealthProbeRules, FindsThePropertiesTheLauncherReads) {
  char path[64];
  ASSERT_TRUE(ServerPropertiesPath("C:\\srv\\bin\\zandrelsvc.exe", path, sizeof path));
  EXPECT_STREQ("C:\\srv\\bin\\..\\config\\application.properties", path);
  // Only the separator at the end of the directory is dropped. Forward slashes inside the path
  // stay, and the added part brings backslashes.
  ASSERT_TRUE(ServerPropertiesPath("C:/srv/bin/zandrelsvc.exe", path, sizeof path));
  EXPECT_STREQ("C:/srv/bin\\..\\config\\application.properties", path);
  // The path has 43 characters, so it cannot fit 40 bytes, and the result must be empty instead of
  // shortened.
  char small[40];
  EXPECT_FALSE(ServerPropertiesPath("C:\\srv\\bin\\zandrelsvc.exe", small, sizeof small));
  EXPECT_STREQ("", small);
}

// The facts for one decision and the target expected; |what| names the row in a failure message.
struct TargetCase {
  const char* what;
  bool properties;
  int httpPort;
  const char* ip;
  bool pathReadable;
  const char* path;
  bool ownKnown;
  ProbeTarget target;
};

TEST(HealthProbeRules, ProbesOnlyThisMachineAtAPortInRange) {
  // This machine: loopback, 10.1.2.3 and 192.0.2.2.
  const uint32_t own[] = {0x7F000001, 0x0A010203, 0xC0000202};
  const TargetCase cases[] = {
      {"loopback", true, 8080, "127.0.0.1", true, "/", true, ProbeTarget::kOn},
      {"all of 127/8", true, 8080, "127.255.0.9", true, "/", true, ProbeTarget::kOn},
      {"loopback needs no list", true, 8080, "127.0.0.1", true, "/", false, ProbeTarget::kOn},
      {"own address", true, 8080, "192.0.2.2", true, "/", true, ProbeTarget::kOn},
      {"lowest port", true, 1, "127.0.0.1", true, "/", true, ProbeTarget::kOn},
      {"highest port", true, 65535, "10.1.2.3", true, "/health", true, ProbeTarget::kOn},
      {"no file", false, 8080, "127.0.0.1", true, "/", true, ProbeTarget::kNoPropertiesFile},
      {"no port", true, 0, "127.0.0.1", true, "/", true, ProbeTarget::kNoHttpPort},
      {"port 65536", true, 65536, "127.0.0.1", true, "/", true, ProbeTarget::kPortOutOfRange},
      {"port 65616", true, 65616, "127.0.0.1", true, "/", true, ProbeTarget::kPortOutOfRange},
      {"negative port", true, -8080, "127.0.0.1", true, "/", true, ProbeTarget::kPortOutOfRange},
      {"no address", true, 8080, "", true, "/", true, ProbeTarget::kNoAddress},
      {"a name", true, 8080, "localhost", true, "/", true, ProbeTarget::kNoAddress},
      {"another machine", true, 8080, "192.0.2.3", true, "/", true, ProbeTarget::kNotThisMachine},
      {"off the network", true, 8080, "198.51.100.7", true, "/", true,
       ProbeTarget::kNotThisMachine},
      {"any address", true, 8080, "0.0.0.0", true, "/", true, ProbeTarget::kNotThisMachine},
      {"broadcast", true, 8080, "255.255.255.255", true, "/", true, ProbeTarget::kNotThisMachine},
      {"next to loopback", true, 8080, "128.0.0.1", true, "/", true, ProbeTarget::kNotThisMachine},
      {"own address, list unread", true, 8080, "192.0.2.2", true, "/", false,
       ProbeTarget::kOwnAddressUnknown},
      {"path stored unusably", true, 8080, "127.0.0.1", false, "/", true,
       ProbeTarget::kPathUnreadable},
      {"path off the line", true, 8080, "127.0.0.1", true, "x", true, ProbeTarget::kBadPath},
      {"path with a blank", true, 8080, "127.0.0.1", true, "/a b", true, ProbeTarget::kBadPath},
  };
  for (const TargetCase& c : cases) {
    ProbeFacts facts;
    facts.properties = c.properties;
    facts.httpPort = c.httpPort;
    facts.ip = c.ip;
    facts.pathReadable = c.pathReadable;
    facts.path = c.path;
    facts.ownAddressesKnown = c.ownKnown;
    // An unread list is passed as null with a count of 0, so the decision has nothing to match a
    // non-loopback address against.
    facts.ownAddresses = c.ownKnown ? own : nullptr;
    facts.ownAddressCount = c.ownKnown ? sizeof own / sizeof own[0] : 0;
    // A marker that no row's address parses to, so the check below can tell that a refusal left
    // |address| alone.
    uint32_t address = 0xDEADBEEF;
    EXPECT_EQ(static_cast<int>(c.target), static_cast<int>(DecideProbeTarget(facts, &address)))
        << c.what;
    uint32_t parsed = 0;
    if (c.target == ProbeTarget::kOn) {
      ASSERT_TRUE(ParseIpv4Address(c.ip, &parsed));
      EXPECT_EQ(parsed, address) << c.what;
    } else {
      EXPECT_EQ(0xDEADBEEFu, address) << c.what;
      // A refusal must not be described with the words for probing that is on, as a target left
      // out of the switch would be.
      EXPECT_NE(std::string(DescribeProbeTarget(c.target)), DescribeProbeTarget(ProbeTarget::kOn));
    }
  }
  // An empty list: only loopback is this machine.
  ProbeFacts facts;
  // The other facts keep their defaults, a readable path of "/", so the address alone decides the
  // result.
  facts.properties = true;
  facts.httpPort = 80;
  facts.ip = "10.1.2.3";
  facts.ownAddressesKnown = true;
  uint32_t address = 0;
  EXPECT_EQ(static_cast<int>(ProbeTarget::kNotThisMachine),
            static_cast<int>(DecideProbeTarget(facts, &address)));
}

// The period ends by time or by the first pass, whichever comes first.
TEST(HealthProbeRules, StartPeriodHoldsFailuresUntilItEndsOrAProbePasses) {
  struct Case {
    uint64_t sinceStartMs;
    uint32_t periodS;
    bool passed;
    bool inPeriod;
  };
  // The last row catches a product kept in 32 bits: that would wrap to 4294966296 ms, far below
  // the time given, and wrongly end the period. The rows with 9999 and 10000 ms pin the exclusive
  // end.
  const Case cases[] = {
      {0, 0, false, false},
      {5000, 0, false, false},
      {0, 10, false, true},
      {9999, 10, false, true},
      {10000, 10, false, false},
      {60000, 10, false, false},
      {3000, 10, true, false},  // the first pass ended it
      {UINT64_MAX, UINT32_MAX, false, false},
      {uint64_t{UINT32_MAX} * 999, UINT32_MAX, false, true},  // no overflow of the period
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.inPeriod, InStartPeriod(c.sinceStartMs, c.periodS, c.passed))
        << c.sinceStartMs << " " << c.periodS << " " << c.passed;
  }
}

// Two failures, a pass and two more failures stay below a limit of 3, because the pass discards
// the first two. The third failure after the pass reaches it.
TEST(HealthProbeRules, CountsFailuresInARow) {
  uint32_t inRow = 0;
  EXPECT_FALSE(CountProbeResult(false, 3, &inRow));
  EXPECT_FALSE(CountProbeResult(false, 3, &inRow));
  EXPECT_FALSE(CountProbeResult(true, 3, &inRow));  // a pass starts the count again
  EXPECT_EQ(0u, inRow);
  EXPECT_FALSE(CountProbeResult(false, 3, &inRow));
  EXPECT_FALSE(CountProbeResult(false, 3, &inRow));
  EXPECT_TRUE(CountProbeResult(false, 3, &inRow));
  inRow = 0;
  EXPECT_TRUE(CountProbeResult(false, 0, &inRow));  // 0 counts as 1
  // Starts at the largest count. One more failure must leave it there and still report the limit
  // as reached, where a wrap to 0 would report false.
  inRow = UINT32_MAX;
  EXPECT_TRUE(CountProbeResult(false, UINT32_MAX, &inRow));
  EXPECT_EQ(UINT32_MAX, inRow);
}

TEST(HealthProbeRules, DescribesFailuresInWordsWithinTheBuffer) {
  char buffer[64];
  EXPECT_STREQ("the answer had status code 500",
               DescribeProbeFailure(ProbeFailure::kStatusCode, 500, buffer, sizeof buffer));
  EXPECT_STREQ("no answer within the time-out",
               DescribeProbeFailure(ProbeFailure::kTimedOut, 0, buffer, sizeof buffer));
  // Seven characters and the terminator fill the array. Unlike a path or a request, a description
  // may be cut short, since it is only read by people.
  char tiny[8];
  EXPECT_STREQ("the con", DescribeProbeFailure(ProbeFailure::kRefused, 0, tiny, sizeof tiny));
}

}  // namespace
