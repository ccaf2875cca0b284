/*
 * Checks the word match and the install pairs directly, and the argument counts, length limits and
 * text places through the whole parser; at the end random vectors are held against the rules that
 * apply to every input. The parser's results point into the argument vector instead of holding
 * copies. A test that reads texts therefore keeps its Arguments object in a local, while Parse can
 * let its own go because it returns only the command.
 */
#include "service/main/command_line.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Holds an argument vector as main receives it.
class Arguments {
 public:
  // The pointers are taken once the words are in words_. A short string may keep its characters
  // inside the string object, so pointers into the caller's words would not be good enough.
  explicit Arguments(std::vector<std::string> words) : words_(std::move(words)) {
    // For an empty word this is the address of its terminator, so an empty argument is still a
    // valid text and not null.
    for (std::string& word : words_) pointers_.push_back(&word[0]);
    // As in main, a null pointer follows the last argument and is not counted: {"svc"} gives a
    // count of 1 with 2 entries in pointers_.
    pointers_.push_back(nullptr);
  }
  int count() const { return static_cast<int>(words_.size()); }
  char** vector() { return pointers_.data(); }

 private:
  // Owns the characters that pointers_ refers to, so the words must not change after construction.
  // The pointers of a copied object would still lead to the original's words.
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// Hands back the command alone, since the text pointers of the result would outlive the local
// vector they point into.
ServiceCommand Parse(std::vector<std::string> words) {
  Arguments arguments(std::move(words));
  return ParseCommandLine(arguments.count(), arguments.vector()).command;
}

TEST(CommandLineTest, UsageTextStandsExactly) {
  // The text is spelled out a second time, so a change to kUsageFormat has to be made here as
  // well. The "%s" is compared unfilled.
  EXPECT_STREQ(
      "Usage: %s\n-install [-norestart] <zandrel-server> [service-name [service-display "
      "[service-description]]] [-<zandrel-option>...]\nor -remove service-name\nor -start "
      "service-name\nor -starttimeout <seconds> service-name\nor -stop service-name\nor "
      "-stoptimeout <seconds> service-name\nor -logfilesize <no_of_kbs> service-name\nor "
      "-logfileRotationLimit <no_of_files> service-name\nor -status service-name\nor -console "
      "service-name [-<zandrel-option>...]\n",
      kUsageFormat);
}

struct WordCase {
  const char* argument;
  ServiceCommand expected;
};

// Case is folded on both sides: the table's "logfileRotationLimit" has capitals of its own and
// must still match the spelling in small letters.
TEST(CommandLineTest, MatchesCommandWords) {
  const WordCase cases[] = {
      {"-install", ServiceCommand::kInstall},
      {"/INSTALL", ServiceCommand::kInstall},
      {"-remove", ServiceCommand::kRemove},
      {"-start", ServiceCommand::kStart},
      {"-stop", ServiceCommand::kStop},
      {"/STATUS", ServiceCommand::kStatus},
      {"-status", ServiceCommand::kStatus},
      {"-StartTimeout", ServiceCommand::kStartTimeout},
      {"-stoptimeout", ServiceCommand::kStopTimeout},
      {"-LOGFILESIZE", ServiceCommand::kLogFileSize},
      {"-console", ServiceCommand::kConsole},
      {"-logfilerotationlimit", ServiceCommand::kLogFileRotationLimit},
      {"/logfileRotationLimit", ServiceCommand::kLogFileRotationLimit},
      // The whole word must match.
      {"-stat", ServiceCommand::kUsage},
      {"-statuses", ServiceCommand::kUsage},
      {"-status ", ServiceCommand::kUsage},
      // A doubled prefix leaves a word that begins with a hyphen.
      {"--status", ServiceCommand::kUsage},
      {"//status", ServiceCommand::kUsage},
      {"status", ServiceCommand::kUsage},
      {"\\status", ServiceCommand::kUsage},
      {"-", ServiceCommand::kUsage},
      {"", ServiceCommand::kUsage},
      // Bytes of a multibyte text never fold onto the ASCII letters.
      {"-st\xC3\xA4tus", ServiceCommand::kUsage},
      {"-\xC5\xBFtatus", ServiceCommand::kUsage},
  };
  for (const WordCase& c : cases) {
    EXPECT_EQ(c.expected, MatchCommandWord(c.argument)) << c.argument;
  }
}

// The words include the program name, because the allowed counts do.
struct CountCase {
  std::vector<std::string> words;
  ServiceCommand expected;
};

// The setting commands take exactly 4 arguments, and -remove, -start, -stop and -status exactly 3;
// -install and -console have only a minimum, 2 and 3. A wrong count gives the same kUsage as an
// unknown word.
TEST(CommandLineTest, ChecksArgumentCounts) {
  const CountCase cases[] = {
      {{"svc"}, ServiceCommand::kRunAsService},
      {{"svc", "-install"}, ServiceCommand::kInstall},
      {{"svc", "-install", "a", "b", "c"}, ServiceCommand::kInstall},
      {{"svc", "-status"}, ServiceCommand::kUsage},
      {{"svc", "-status", "s"}, ServiceCommand::kStatus},
      {{"svc", "-status", "s", "t"}, ServiceCommand::kUsage},
      {{"svc", "-remove", "s"}, ServiceCommand::kRemove},
      {{"svc", "-remove"}, ServiceCommand::kUsage},
      {{"svc", "-start", "s", "x"}, ServiceCommand::kUsage},
      {{"svc", "-stop", "s"}, ServiceCommand::kStop},
      {{"svc", "-starttimeout", "90", "s"}, ServiceCommand::kStartTimeout},
      {{"svc", "-starttimeout", "90"}, ServiceCommand::kUsage},
      {{"svc", "-stoptimeout", "90", "s", "x"}, ServiceCommand::kUsage},
      {{"svc", "-logfilesize", "300", "s"}, ServiceCommand::kLogFileSize},
      {{"svc", "-logfileRotationLimit", "2000", "s"}, ServiceCommand::kLogFileRotationLimit},
      {{"svc", "-console"}, ServiceCommand::kUsage},
      {{"svc", "-console", "s"}, ServiceCommand::kConsole},
      {{"svc", "-console", "s", "-a", "-b"}, ServiceCommand::kConsole},
      {{"svc", "-unknown", "s"}, ServiceCommand::kUsage},
      {{"svc", "s"}, ServiceCommand::kUsage},
  };
  for (const CountCase& c : cases) {
    // A case has at least the program name, so there is a last word to show on failure.
    EXPECT_EQ(c.expected, Parse(c.words)) << c.words.back();
  }
}

// The value stands at index 2 and moves the service to index 3, where the other commands that name
// a service have it at 2. The value stays text; the parser does not check that it is a number.
TEST(CommandLineTest, SettingCommandsTakeTheValueBeforeTheService) {
  Arguments arguments(std::vector<std::string>{"svc", "-stoptimeout", "120", "My Service"});
  ParsedCommandLine parsed = ParseCommandLine(arguments.count(), arguments.vector());
  EXPECT_EQ(ServiceCommand::kStopTimeout, parsed.command);
  EXPECT_STREQ("120", parsed.value);
  EXPECT_STREQ("My Service", parsed.service);
}

TEST(CommandLineTest, ConsoleHandsOnTheArgumentsAfterTheService) {
  Arguments arguments(std::vector<std::string>{"svc", "-console", "name", "-Xa", "b c"});
  ParsedCommandLine parsed = ParseCommandLine(arguments.count(), arguments.vector());
  EXPECT_EQ(ServiceCommand::kConsole, parsed.command);
  EXPECT_STREQ("name", parsed.service);
  // Must end the test on a mismatch, because the next lines index the extra arguments.
  ASSERT_EQ(2, parsed.extraCount);
  EXPECT_STREQ("-Xa", parsed.extraArguments[0]);
  EXPECT_STREQ("b c", parsed.extraArguments[1]);
}

// A null text means that the option must stay unset, which is not the same as being given an empty
// value.
struct InstallCase {
  std::vector<std::string> words;
  const char* serviceName;
  const char* displayName;
  const char* serviceDescription;
};

// Building a std::string from a null pointer is undefined, so null gets a text of its own. That
// also keeps it apart from an empty value and lets the comparison go by content.
std::string OrNull(const char* text) { return text ? text : "(null)"; }

// ReadInstallOptions is called directly, so no length limit plays a part. In the case with
// "-norestart", indexes 2 and 3 form an unknown pair and "S" at index 4 has nothing after it, so
// no name is set. In the case with "-other", the unknown pair takes the first "-serviceName" as
// its value, and the next pair sets "Z".
TEST(CommandLineTest, ReadsInstallPairs) {
  const InstallCase cases[] = {
      {{"svc", "-install"}, nullptr, nullptr, nullptr},
      {{"svc", "-install", "-serviceName", "S", "-displayName", "D", "-serviceDescription", "T"},
       "S", "D", "T"},
      // Any order; option names in any case.
      {{"svc", "-install", "-displayName", "X", "-servicename", "Y"}, "Y", "X", nullptr},
      // A later pair replaces an earlier one.
      {{"svc", "-install", "-serviceName", "A", "-serviceName", "B"}, "B", nullptr, nullptr},
      // Unknown options are skipped with their value.
      {{"svc", "-install", "-other", "-serviceName", "-serviceName", "Z"}, "Z", nullptr, nullptr},
      // A lone word shifts the pairs: the name falls on an option position.
      {{"svc", "-install", "-norestart", "-serviceName", "S"}, nullptr, nullptr, nullptr},
      // An option in the last position has no value and is ignored.
      {{"svc", "-install", "-displayName", "D", "-serviceName"}, nullptr, "D", nullptr},
      // Only "-" names an install option.
      {{"svc", "-install", "/serviceName", "S"}, nullptr, nullptr, nullptr},
      {{"svc", "-install", "-serviceName", ""}, "", nullptr, nullptr},
  };
  for (const InstallCase& c : cases) {
    // Has to live through the comparisons below, as the options point into it.
    Arguments arguments(c.words);
    InstallOptions options = ReadInstallOptions(arguments.count(), arguments.vector());
    EXPECT_EQ(OrNull(c.serviceName), OrNull(options.serviceName));
    EXPECT_EQ(OrNull(c.displayName), OrNull(options.displayName));
    EXPECT_EQ(OrNull(c.serviceDescription), OrNull(options.serviceDescription));
  }
}

TEST(CommandLineTest, RefusesNamesLongerThanTheGlobals) {
  // 259 characters and a terminator fill the 260 bytes exactly; one character more must be
  // refused.
  const std::string longest(kLongestName, 'n');
  const std::string tooLong(kLongestName + 1, 'n');
  const std::string name300(300, 'x');
  EXPECT_EQ(ServiceCommand::kStatus, Parse({"svc", "-status", longest}));
  EXPECT_EQ(ServiceCommand::kTooLong, Parse({"svc", "-status", tooLong}));
  EXPECT_EQ(ServiceCommand::kTooLong, Parse({"svc", "-remove", name300}));
  EXPECT_EQ(ServiceCommand::kTooLong, Parse({"svc", "-console", name300, "a"}));
  EXPECT_EQ(ServiceCommand::kTooLong, Parse({"svc", "-stoptimeout", "90", name300}));
  // The value text of a setting is stored as typed and is not limited by the globals.
  EXPECT_EQ(ServiceCommand::kStopTimeout, Parse({"svc", "-stoptimeout", name300, "s"}));
  // Launcher arguments of -console are not names.
  EXPECT_EQ(ServiceCommand::kConsole, Parse({"svc", "-console", "s", name300}));

  // The service name is short, so only the description can cause the refusal, and tooLongWhat has
  // to say so.
  Arguments install(std::vector<std::string>{"svc", "-install", "-serviceName", "s", "-serviceDescription", name300});
  ParsedCommandLine parsed = ParseCommandLine(install.count(), install.vector());
  EXPECT_EQ(ServiceCommand::kTooLong, parsed.command);
  EXPECT_STREQ("service description", parsed.tooLongWhat);
  EXPECT_EQ(ServiceCommand::kTooLong, Parse({"svc", "-install", "-displayName", tooLong}));
  EXPECT_EQ(ServiceCommand::kInstall, Parse({"svc", "-install", "-displayName", longest}));
  // Only the text the pairs leave in the end counts.
  EXPECT_EQ(ServiceCommand::kInstall,
            Parse({"svc", "-install", "-serviceName", name300, "-serviceName", "s"}));
}

// Lengths 256 to 259 would fit the globals and are refused for -install alone, whose limit for the
// service name is 255.
TEST(CommandLineTest, InstallRefusesServiceNamesLongerThanARegistryKeyName) {
  struct Case {
    size_t length;
    ServiceCommand command;
    // An accepted name leaves the limit at its default, kLongestName, which is why the first case
    // expects that and not 255.
    int limit;
  };
  const Case cases[] = {
      {255, ServiceCommand::kInstall, kLongestName},
      {256, ServiceCommand::kTooLong, 255},
      {259, ServiceCommand::kTooLong, 255},
      {300, ServiceCommand::kTooLong, 255},
  };
  for (const Case& c : cases) {
    Arguments arguments(
        std::vector<std::string>{"svc", "-install", "-serviceName", std::string(c.length, 'n')});
    ParsedCommandLine parsed = ParseCommandLine(arguments.count(), arguments.vector());
    EXPECT_EQ(c.command, parsed.command) << c.length;
    EXPECT_EQ(c.limit, parsed.tooLongLimit) << c.length;
    // For an accepted name tooLongWhat stays null, so there is a text to compare only after a
    // refusal.
    if (c.command == ServiceCommand::kTooLong) {
      EXPECT_STREQ("service name", parsed.tooLongWhat);
    }
  }
  // The other commands take any name the globals hold: they only look it up.
  EXPECT_EQ(ServiceCommand::kRemove, Parse({"svc", "-remove", std::string(259, 'n')}));
  // Display name and description keep the globals' limit.
  Arguments display(std::vector<std::string>{"svc", "-install", "-serviceName", "s", "-displayName",
                                             std::string(260, 'd')});
  EXPECT_EQ(kLongestName, ParseCommandLine(display.count(), display.vector()).tooLongLimit);
}

// The parser hands on the argument's own pointer, so a leading blank and bytes outside ASCII
// arrive unchanged, neither trimmed nor converted.
TEST(CommandLineTest, KeepsBlanksAndNonAsciiInNames) {
  Arguments arguments(std::vector<std::string>{"svc", "-status", " Dienst \xC3\xBC ber"});
  ParsedCommandLine parsed = ParseCommandLine(arguments.count(), arguments.vector());
  EXPECT_EQ(ServiceCommand::kStatus, parsed.command);
  EXPECT_STREQ(" Dienst \xC3\xBC ber", parsed.service);
}

}  // namespace

namespace {

// Random argument vectors: the parser never reads past the vector, hands out only pointers
// into it, and refuses exactly the names that do not fit the globals.
TEST(CommandLineTest, RandomArgumentVectorsKeepTheRules) {
  // Mixes command words, option names, a doubled prefix, an empty text and lengths on both sides
  // of the limit, so that the draws reach accepted commands as well as refusals.
  const std::vector<std::string> words = {
      "-install", "/STATUS", "-status", "-console", "-stoptimeout", "-logfileRotationLimit",
      "-serviceName", "-displayName", "-serviceDescription", "--start", "x", "",
      std::string(259, 'a'), std::string(260, 'b'), std::string(300, 'c'), "\xC3\xBC"};
  // The fixed seed makes each run draw the same vectors, so a failure can be repeated.
  uint32_t seed = 99;
  // A linear congruential generator on unsigned numbers, where overflow simply wraps. The low bits
  // of such a generator repeat after a short while, so the result, 0 to 32767, is taken from
  // higher ones.
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  for (int round = 0; round < 5000; ++round) {
    std::vector<std::string> argv = {"svc"};
    // Draws 0 to 6 words after the program name; with 0 the parser must choose kRunAsService.
    int count = static_cast<int>(next() % 7);
    for (int i = 0; i < count; ++i) argv.push_back(words[next() % words.size()]);
    Arguments arguments(argv);
    ParsedCommandLine parsed = ParseCommandLine(arguments.count(), arguments.vector());
    // Compares addresses and not contents, so a copy with the same characters would fail. Null
    // passes, as it stands for a text the command does not have.
    auto inside = [&](const char* text) {
      if (text == nullptr) return true;
      for (int i = 0; i < arguments.count(); ++i) {
        if (text == arguments.vector()[i]) return true;
      }
      return false;
    };
    // These hold for refusals too: kUsage and kTooLong results leave the argument pointers null.
    EXPECT_TRUE(inside(parsed.service));
    EXPECT_TRUE(inside(parsed.value));
    EXPECT_TRUE(inside(parsed.install.serviceName));
    EXPECT_TRUE(inside(parsed.install.displayName));
    EXPECT_TRUE(inside(parsed.install.serviceDescription));
    if (parsed.command != ServiceCommand::kTooLong && parsed.command != ServiceCommand::kUsage) {
      for (const char* text : {parsed.service, parsed.install.serviceName,
                               parsed.install.displayName, parsed.install.serviceDescription}) {
        // An installed service name has the tighter limit of 255; 259 is the bound that all four
        // texts share.
        EXPECT_TRUE(text == nullptr || strlen(text) <= 259u);
      }
    }
    // -console is accepted only with at least 3 arguments, so the expected count does not go below
    // 0; the longest vector here, 7 arguments, gives 4.
    if (parsed.command == ServiceCommand::kConsole) {
      EXPECT_EQ(arguments.count() - 3, parsed.extraCount);
    }
  }
}

}  // namespace
