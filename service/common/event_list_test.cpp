// The event list itself, as the build generated it: identifiers, types, the strings each
// sentence and console line uses, and what the typed reporters hand to a sink.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "service/common/event_ids.h"
#include "service/common/event_reports.h"
#include "service/common/event_strings.h"
#include "testsupport/fixtures/recording_event_sink.h"

namespace {

// The insertion numbers %1, %2, ... that |text| uses; |other| is set when it holds a
// percent sign that is no insertion (a printf conversion left behind, a stray %).
std::set<int> Insertions(const std::string& text, bool* other) {
  std::set<int> found;
  *other = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    size_t end = i + 1;
    while (end < text.size() && end < i + 3 && isdigit(static_cast<unsigned char>(text[end]))) {
      ++end;
    }
    if (end == i + 1 || text[i + 1] == '0') {
      *other = true;
      continue;
    }
    found.insert(std::stoi(text.substr(i + 1, end - i - 1)));
    i = end - 1;
  }
  return found;
}

std::set<int> OneTo(int count) {
  std::set<int> numbers;
  for (int i = 1; i <= count; ++i) numbers.insert(i);
  return numbers;
}

TEST(EventListTest, IdentifiersAreUniqueAndInTheMessageTableLayout) {
  std::set<uint32_t> ids;
  std::set<std::string> names;
  for (const EventDefinition& event : kEventDefinitions) {
    EXPECT_TRUE(ids.insert(event.id).second) << event.name;
    EXPECT_TRUE(names.insert(event.name).second) << event.name;
    // Severity in the top two bits, then the customer and reserved bits clear, facility 1.
    EXPECT_EQ(0u, event.id & 0x30000000u) << event.name;
    EXPECT_EQ(1u, (event.id >> 16) & 0xFFFu) << event.name;
    EXPECT_EQ(&event, FindEvent(event.id)) << event.name;
  }
  EXPECT_EQ(nullptr, FindEvent(0xC0010199));
}

TEST(EventListTest, TypesAreTheEventLogs) {
  for (const EventDefinition& event : kEventDefinitions) {
    EXPECT_TRUE(event.type == 1 || event.type == 2 || event.type == 4) << event.name;
  }
}

TEST(EventListTest, SentencesUseEveryStringAndNoOther) {
  for (const EventDefinition& event : kEventDefinitions) {
    EXPECT_LE(event.stringCount, kMaxEventStrings) << event.name;
    bool other = false;
    EXPECT_EQ(OneTo(event.stringCount), Insertions(event.sentence, &other)) << event.name;
    EXPECT_FALSE(other) << event.name << ": " << event.sentence;
    // A line break would end the message in the message file.
    EXPECT_EQ(std::string::npos, std::string(event.sentence).find('\n')) << event.name;
    EXPECT_GT(std::string(event.sentence).size(), 10u) << event.name;
  }
}

TEST(EventListTest, ConsoleLinesTakeOnlyTheEventsStrings) {
  int lines = 0;
  for (const EventDefinition& event : kEventDefinitions) {
    if (event.consoleLine == nullptr) continue;
    ++lines;
    bool other = false;
    std::set<int> used = Insertions(event.consoleLine, &other);
    EXPECT_FALSE(other) << event.name << ": " << event.consoleLine;
    EXPECT_FALSE(used.empty()) << event.name;
    for (int number : used) EXPECT_LE(number, event.stringCount) << event.name;
    // The sink ends the line itself.
    EXPECT_EQ(std::string::npos, std::string(event.consoleLine).find('\n')) << event.name;
  }
  EXPECT_GT(lines, 0);
}

TEST(EventListTest, ReportersHandTheirStringsInOrderWithTheListsType) {
  RecordingEventSink sink;
  ReportStartTimedOut(sink, "svc", "60", "C:\\w\\zandrelsvc.exe");
  ReportLeftoversEnded(sink, "svc", "3", "1234");
  ReportCopyThreadFailed(sink, "8");
  std::vector<RecordedEvent> events = sink.Events();
  ASSERT_EQ(3u, events.size());
  EXPECT_EQ(kEventStartTimedOut, events[0].id);
  EXPECT_EQ(1, events[0].type);
  EXPECT_EQ((std::vector<std::string>{"svc", "60", "C:\\w\\zandrelsvc.exe", "svc"}),
            events[0].strings);
  EXPECT_EQ(kEventLeftoversEnded, events[1].id);
  EXPECT_EQ(2, events[1].type);
  EXPECT_EQ((std::vector<std::string>{"svc", "3", "1234"}), events[1].strings);
  // The event log's type, not the identifier's severity (error).
  EXPECT_EQ(4, events[2].type);
  for (const RecordedEvent& event : events) {
    EXPECT_EQ(static_cast<size_t>(FindEvent(event.id)->stringCount), event.strings.size());
  }
}

TEST(EventListTest, OneStringEventsCarryTheListsTypeAndId) {
  constexpr OneStringEvent kNoRestart = OneStringEvent::Of<kEventNoRestart>();
  static_assert(kNoRestart.id() == kEventNoRestart, "");
  static_assert(kNoRestart.type() == 4, "the list's type, not the severity's");
  RecordingEventSink sink;
  ReportEvent(sink, OneStringEvent::Of<kEventLauncherFailed>(), "svc");
  std::vector<RecordedEvent> events = sink.Events();
  ASSERT_EQ(1u, events.size());
  EXPECT_EQ(kEventLauncherFailed, events[0].id);
  EXPECT_EQ(1, events[0].type);
  EXPECT_EQ(std::vector<std::string>{"svc"}, events[0].strings);
}

}  // namespace
