/*
 * Runs SelectVmType against a table loaded from a scratch jvm.cfg and checks the type it returns,
 * the words it leaves and what it prints. The fixture loads the table anew for each test; Select
 * captures the output and copies the results out, while SelectUncaptured serves the cases that end
 * the process. Because JDK_ALTERNATE_VM is read on each call, the fixture clears it and one test
 * sets it for itself.
 */
#include "launcher/vm/vm_selection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/vm/debug_trace.h"
#include "launcher/vm/vm_table.h"
#include "launcher/vm/vm_test_support.h"

namespace {

// The order counts: -server comes first, which makes it the default that the WARN and IGNORE
// entries give. The last six entries are unusable aliases: one without a target in the table, a
// ring of three, one naming itself and one leading into the ring from outside.
const char kTable[] =
    "-server KNOWN\n"
    "-client KNOWN\n"
    "-hotspot ALIASED_TO -client\n"
    "-jhotspot ALIASED_TO -J-server\n"
    "-classic WARN\n"
    "-native ERROR\n"
    "-green IGNORE\n"
    "-big IF_SERVER_CLASS -server\n"
    "-lost ALIASED_TO -nowhere\n"
    "-loop1 ALIASED_TO -loop2\n"
    "-loop2 ALIASED_TO -loop3\n"
    "-loop3 ALIASED_TO -loop1\n"
    "-self ALIASED_TO -self\n"
    "-intoloop ALIASED_TO -loop1\n";

// Holds copies, since the returned type may point into the table or into a word, and the new
// vector is freed before Select returns.
struct Selection {
  std::string vmType;
  std::vector<std::string> vector;
  vmtest::Output output;
};

class SelectVmTypeTest : public testing::Test {
 protected:
  void SetUp() override {
    home_.Write("lib/jvm.cfg", kTable);
    // One entry for each line of kTable; adding a line there means changing this number.
    ASSERT_EQ(LoadVmTable(home_.path(), &table_, LaunchHost()), 14);
  }
  // The selection of |arguments|, traced when |debug|.
  Selection Select(std::vector<std::string> arguments, bool debug = false) {
    // Both argument vectors hold only pointers to these strings' characters, so the strings must
    // stay unchanged until the results are copied.
    arguments_ = std::move(arguments);
    std::vector<char*> vector;
    for (std::string& argument : arguments_) vector.push_back(&argument[0]);
    int argc = static_cast<int>(vector.size());
    char** argv = vector.data();
    Selection selection;
    selection.output =
        vmtest::Capture([&] { selection.vmType = SelectVmType(debug, table_, &argc, &argv); });
    // A new vector is promised even when no word was removed, so that the caller may free it in
    // every case.
    EXPECT_NE(argv, vector.data());
    EXPECT_EQ(argv[argc], nullptr);
    for (int i = 0; i < argc; ++i) selection.vector.push_back(argv[i]);
    std::free(argv);
    return selection;
  }

  // For death tests: the dying process must write to the real standard error.
  void SelectUncaptured(std::vector<std::string> arguments) {
    arguments_ = std::move(arguments);
    std::vector<char*> vector;
    for (std::string& argument : arguments_) vector.push_back(&argument[0]);
    int argc = static_cast<int>(vector.size());
    char** argv = vector.data();
    SelectVmType(false, table_, &argc, &argv);
    std::free(argv);
  }

  vmtest::ScratchDirectory home_;
  VmTable table_;
  // Without this, a value in the environment of the test run would replace entry 0 in the cases
  // that select nothing.
  vmtest::ScopedEnvironment noAlternateVm_{"JDK_ALTERNATE_VM", nullptr};
  std::vector<std::string> arguments_;
};

using Vector = std::vector<std::string>;

// The last column is the vector afterwards, so the cases also show that the kept words hold their
// order. None may write to standard error: an ignored entry such as -green falls back silently,
// unlike a WARN entry.
TEST_F(SelectVmTypeTest, Table) {
  const struct {
    Vector arguments;
    const char* vmType;
    Vector remaining;
  } kCases[] = {
      {{"zandrel", "-Dx=1", "Main"}, "server", {"zandrel", "-Dx=1", "Main"}},
      {{"zandrel", "-client", "Main", "a"}, "client", {"zandrel", "Main", "a"}},
      {{"zandrel", "-J-client", "-Dx=1", "Main"}, "client", {"zandrel", "-Dx=1", "Main"}},
      {{"zandrel", "-hotspot", "Main"}, "client", {"zandrel", "Main"}},
      {{"zandrel", "-jhotspot", "Main"}, "server", {"zandrel", "Main"}},
      {{"zandrel", "-XXaltjvm=myvm", "Main"}, "myvm", {"zandrel", "Main"}},
      {{"zandrel", "-J-XXaltjvm=myvm", "Main"}, "myvm", {"zandrel", "Main"}},
      {{"zandrel", "-green", "Main"}, "server", {"zandrel", "Main"}},
      {{"zandrel", "-big", "Main"}, "big", {"zandrel", "Main"}},
      // The later option wins, whichever form it has.
      {{"zandrel", "-XXaltjvm=myvm", "-client", "Main"}, "client", {"zandrel", "Main"}},
      {{"zandrel", "-client", "-XXaltjvm=myvm", "Main"}, "myvm", {"zandrel", "Main"}},
      // The class path value is never a VM name, even with a leading dash.
      {{"zandrel", "-cp", "-client", "Main"}, "server", {"zandrel", "-cp", "-client", "Main"}},
      {{"zandrel", "-classpath", "-client", "-client", "Main"},
       "client",
       {"zandrel", "-classpath", "-client", "Main"}},
      {{"zandrel", "-cp"}, "server", {"zandrel", "-cp"}},
      // So is the value of any option that takes the next word, and the scan goes on past it.
      {{"zandrel", "--add-modules", "-client", "Main"},
       "server",
       {"zandrel", "--add-modules", "-client", "Main"}},
      {{"zandrel", "--add-modules", "m", "-client", "-p", "Main", "-client", "App"},
       "client",
       {"zandrel", "--add-modules", "m", "-p", "Main", "App"}},
      {{"zandrel", "--add-modules=m", "-client", "Main"},
       "client",
       {"zandrel", "--add-modules=m", "Main"}},
      // After the class name everything belongs to the application.
      {{"zandrel", "Main", "-client", "-XXaltjvm=x"},
       "server",
       {"zandrel", "Main", "-client", "-XXaltjvm=x"}},
      // Names match exactly and case-sensitively.
      {{"zandrel", "-Client", "-clientx", "Main"},
       "server",
       {"zandrel", "-Client", "-clientx", "Main"}},
      {{"zandrel"}, "server", {"zandrel"}},
  };
  for (const auto& c : kCases) {
    Selection selection = Select(c.arguments);
    EXPECT_EQ(selection.vmType, c.vmType) << testing::PrintToString(c.arguments);
    EXPECT_EQ(selection.vector, c.remaining) << testing::PrintToString(c.arguments);
    EXPECT_EQ(selection.output.err, "") << testing::PrintToString(c.arguments);
  }
}

// An option beats the variable whether it matches a table entry or carries its own text; the
// variable's value is returned as it stands, though the table has no myvm.
TEST_F(SelectVmTypeTest, AlternateVmVariableIsTakenUnlessAnOptionSelects) {
  vmtest::ScopedEnvironment alternate("JDK_ALTERNATE_VM", "myvm");
  EXPECT_EQ(Select({"zandrel", "Main"}).vmType, "myvm");
  EXPECT_EQ(Select({"zandrel", "-client", "Main"}).vmType, "client");
  EXPECT_EQ(Select({"zandrel", "-XXaltjvm=other", "Main"}).vmType, "other");
}

TEST_F(SelectVmTypeTest, WarnEntryFallsBackToTheDefault) {
  Selection selection = Select({"zandrel", "-classic", "Main"});
  EXPECT_EQ(selection.vmType, "server");
  EXPECT_EQ(selection.output.err, "Warning: classic VM not supported; server VM will be used\n");
}

TEST_F(SelectVmTypeTest, DefaultIsTracedUnderDebug) {
  EXPECT_EQ(Select({"zandrel", "Main"}, true).output.out, "Default VM: server\n");
  EXPECT_EQ(Select({"zandrel", "Main"}).output.out, "");
}

using SelectVmTypeDeathTest = SelectVmTypeTest;

TEST_F(SelectVmTypeDeathTest, ErrorEntryEndsTheProcess) {
  EXPECT_EXIT(SelectUncaptured({"zandrel", "-native", "Main"}), testing::ExitedWithCode(1),
              "Error: native VM not supported\n");
}

// The message names the missing target, -nowhere, not the option that was given.
TEST_F(SelectVmTypeDeathTest, UnresolvableAliasEndsTheProcess) {
  EXPECT_EXIT(SelectUncaptured({"zandrel", "-lost", "Main"}), testing::ExitedWithCode(1),
              "Error: Unable to resolve VM alias -nowhere\n");
}

// The patterns are regular expressions, hence the escaped parentheses. The message names the alias
// that closes the ring: starting at -loop2 that is -loop2 again, as -loop1 points back to it.
TEST_F(SelectVmTypeDeathTest, AliasCycleEndsTheProcessNamingTheCycle) {
  EXPECT_EXIT(SelectUncaptured({"zandrel", "-loop2", "Main"}), testing::ExitedWithCode(1),
              "Error: Unable to resolve VM alias -loop2 \\(the aliases form a cycle: -loop2 -> "
              "-loop3 -> -loop1 -> -loop2\\)\n");
  EXPECT_EXIT(SelectUncaptured({"zandrel", "-self", "Main"}), testing::ExitedWithCode(1),
              "Error: Unable to resolve VM alias -self \\(the aliases form a cycle: -self -> "
              "-self\\)\n");
  // The chain starts with the word given, although -intoloop is not in the ring itself; the search
  // stops at the second -loop1.
  EXPECT_EXIT(SelectUncaptured({"zandrel", "-intoloop", "Main"}), testing::ExitedWithCode(1),
              "cycle: -intoloop -> -loop1 -> -loop2 -> -loop3 -> -loop1\\)\n");
}

}  // namespace
