/*
 * Checks the reading of jvm.cfg at two levels. ParseVmTableLine is called on single pieces with no
 * file involved, first from a table of expected results and then with pseudo-random pieces. The
 * fixture tests write files into a scratch runtime home, load them through LoadVmTable, and
 * compare the entries, the warnings on standard error and the trace on standard output. Every
 * fixture test starts with its own home and empty table, so it must write its files before it
 * calls Load.
 */
#include "launcher/vm/vm_table.h"

#include <gtest/gtest.h>

#include <string>

#include "launcher/vm/debug_trace.h"
#include "launcher/vm/vm_test_support.h"

namespace {

using W = VmLineWarning;

// One row per piece: the two inputs, then the expected fields of VmTableLine in the order the test
// compares them. Rows are filled by position, so a new field means editing every row.
struct LineCase {
  const char* piece;
  bool fromLib;
  // When true, the columns after it are not compared.
  bool comment;
  bool noDash;
  VmLineWarning warning;
  // When true, vmType and alias are not compared, but name still is: a refused line keeps the name
  // it was read with.
  bool rejected;
  const char* name;
  int vmType;
  const char* alias;
};

// The kind is matched by its beginning and by case: ALIASED_TOO and WARNING pass for ALIASED_TO
// and WARN, while "known" is unknown. An unknown kind is only warned about and gives a KNOWN
// entry, whereas a missing kind, alias or server class rejects the line.
const LineCase kLineCases[] = {
    {"# comment\n", false, true, false, W::kNone, false, "", 0, ""},
    {"#-server KNOWN\n", true, true, false, W::kNone, false, "", 0, ""},
    {"-server KNOWN\n", false, false, false, W::kNone, false, "-server", VM_KNOWN, ""},
    {"-server\tKNOWN\n", false, false, false, W::kNone, false, "-server", VM_KNOWN, ""},
    {"-server \t KNOWN  trailing words\n", false, false, false, W::kNone, false, "-server",
     VM_KNOWN, ""},
    // A last line without a line end keeps its last character.
    {"-server KNOWN", false, false, false, W::kNone, false, "-server", VM_KNOWN, ""},
    {"-server", true, false, false, W::kNone, false, "-server", VM_KNOWN, ""},
    // A CR before the LF is part of the line end.
    {"-server KNOWN\r\n", false, false, false, W::kNone, false, "-server", VM_KNOWN, ""},
    {"-server\r\n", true, false, false, W::kNone, false, "-server", VM_KNOWN, ""},
    // A name alone is KNOWN in lib\jvm.cfg and lacks its kind in lib\i386\jvm.cfg.
    {"-server\n", true, false, false, W::kNone, false, "-server", VM_KNOWN, ""},
    {"-server\n", false, false, false, W::kMissingType, true, "-server", 0, ""},
    {"-server \n", true, false, false, W::kMissingType, true, "-server", 0, ""},
    {"-server\t\t\n", false, false, false, W::kMissingType, true, "-server", 0, ""},
    {"-hotspot ALIASED_TO -client\n", false, false, false, W::kNone, false, "-hotspot",
     VM_ALIASED_TO, "-client"},
    {"-hotspot ALIASED_TO\t-client extra\n", false, false, false, W::kNone, false, "-hotspot",
     VM_ALIASED_TO, "-client"},
    {"-hotspot ALIASED_TO -client", false, false, false, W::kNone, false, "-hotspot", VM_ALIASED_TO,
     "-client"},
    {"-hotspot ALIASED_TO\n", false, false, false, W::kMissingAlias, true, "-hotspot", 0, ""},
    {"-hotspot ALIASED_TO  \n", false, false, false, W::kMissingAlias, true, "-hotspot", 0, ""},
    {"-a ALIASED_TOO -b\n", false, false, false, W::kNone, false, "-a", VM_ALIASED_TO, "-b"},
    {"-classic WARN\n", false, false, false, W::kNone, false, "-classic", VM_WARN, ""},
    {"-classic WARNING\n", false, false, false, W::kNone, false, "-classic", VM_WARN, ""},
    {"-green IGNORE\n", false, false, false, W::kNone, false, "-green", VM_IGNORE, ""},
    {"-native ERROR\n", false, false, false, W::kNone, false, "-native", VM_ERROR, ""},
    {"-server IF_SERVER_CLASS -server\n", false, false, false, W::kNone, false, "-server",
     VM_IF_SERVER_CLASS, "-server"},
    {"-client IF_SERVER_CLASS\n", false, false, false, W::kMissingServerClass, true, "-client", 0,
     ""},
    {"-server FAST\n", false, false, false, W::kUnknownType, false, "-server", VM_KNOWN, ""},
    {"-server known\n", false, false, false, W::kUnknownType, false, "-server", VM_KNOWN, ""},
    {"server KNOWN\n", false, false, true, W::kNone, false, "server", VM_KNOWN, ""},
    // A blank line: an empty KNOWN entry in lib\jvm.cfg, nothing in the i386 file.
    {"\n", true, false, true, W::kNone, false, "", VM_KNOWN, ""},
    {"\n", false, false, true, W::kMissingType, true, "", 0, ""},
    // A leading blank leaves an empty name; the rest is taken for the kind.
    {" -server KNOWN\n", false, false, true, W::kUnknownType, false, "", VM_KNOWN, ""},
};

TEST(ParseVmTableLineTest, Table) {
  for (const LineCase& c : kLineCases) {
    // PrintToString escapes tabs and line ends, so a failure message shows exactly which piece was
    // read.
    SCOPED_TRACE(testing::PrintToString(std::string(c.piece)) + (c.fromLib ? " lib" : " i386"));
    VmTableLine line = ParseVmTableLine(c.piece, c.fromLib);
    EXPECT_EQ(line.comment, c.comment);
    if (c.comment) continue;
    EXPECT_EQ(line.noLeadingDash, c.noDash);
    EXPECT_EQ(static_cast<int>(line.warning), static_cast<int>(c.warning));
    EXPECT_EQ(line.rejected, c.rejected);
    EXPECT_EQ(line.name, c.name);
    if (c.rejected) continue;
    EXPECT_EQ(line.vmType, c.vmType);
    EXPECT_EQ(line.alias, c.alias);
  }
}

// Pieces made of the characters and words the reader looks at, in random order: whatever
// arrives, reading stays inside the piece (the sanitizers watch this in native builds).
TEST(ParseVmTableLineTest, ArbitraryPiecesAreReadSafely) {
  // clang-format off
  const char* const kParts[] = {"-", " ", "\t", "\n", "\r", "#", "x", "KNOWN", "ALIASED_TO",
                                "WARN", "IGNORE", "ERROR", "IF_SERVER_CLASS", "-J", "\xff"};
  // clang-format on
  unsigned seed = 12345;
  // The fixed seed makes every run produce the same pieces. The first round takes 12345 % 12 = 9
  // parts; a round that draws 0 tests the empty piece.
  for (int round = 0; round < 20000; ++round) {
    std::string piece;
    int parts = static_cast<int>(seed % 12);
    for (int i = 0; i < parts && piece.size() < 279; ++i) {
      seed = seed * 1103515245u + 12345u;
      // The index comes from the upper bits because the low bits of such a generator repeat after
      // short cycles.
      piece += kParts[(seed >> 16) % (sizeof kParts / sizeof kParts[0])];
    }
    if (piece.size() > 279) piece.resize(279);
    seed = seed * 1103515245u + 12345u;
    VmTableLine line = ParseVmTableLine(piece.c_str(), (seed & 1) != 0);
    EXPECT_LE(line.name.size(), piece.size());
    EXPECT_EQ(line.name.find_first_of(" \t"), std::string::npos);
    // An accepted alias entry must name its target; ALIASED_TO with nothing after it has to come
    // back rejected instead.
    if (!line.rejected && line.vmType == VM_ALIASED_TO) {
      EXPECT_FALSE(line.alias.empty());
    }
  }
}

class VmTableTest : public testing::Test {
 protected:
  // Loads the table, traced when |debug|.
  int Load(bool debug = false) {
    return LoadVmTable(home_.path(), &table_, vmtest::Host(kWindowsHost, debug));
  }

  // Joins the names in table order, so one comparison covers the count, the order and the default
  // VM in front. A blank can separate them because names never contain one.
  std::string Names() const {
    std::string names;
    for (int i = 0; i < table_.count; ++i) {
      if (i > 0) names += ' ';
      names += table_.entries[i].name;
    }
    return names;
  }

  vmtest::ScratchDirectory home_;
  VmTable table_;
};

TEST_F(VmTableTest, WarnsWithLineNumbersAndTheFileOpened) {
  home_.Write("lib/jvm.cfg",
              "# comment\n"
              "server KNOWN\n"
              "-a\n"
              "-b FOO\n"
              "-c ALIASED_TO\n"
              "-d IF_SERVER_CLASS\n"
              "-e \n"
              "-f ALIASED_TO -a\n");
  int count = 0;
  vmtest::Output output = vmtest::Capture([&] { count = Load(); });
  std::string file = home_.path() + "\\lib\\jvm.cfg";
  EXPECT_EQ(output.err, "Warning: no leading - on line 2 of `" + file + "'\n" +
                            "Warning: unknown VM type on line 4 of `" + file + "'\n" +
                            "Warning: missing VM alias on line 5 of `" + file + "'\n" +
                            "Warning: missing server class VM on line 6 of `" + file + "'\n" +
                            "Warning: missing VM type on line 7 of `" + file + "'\n");
  EXPECT_EQ(output.out, "");
  EXPECT_EQ(count, 4);
  EXPECT_EQ(Names(), "server -a -b -f");
  EXPECT_EQ(table_.entries[3].vmType, VM_ALIASED_TO);
  EXPECT_STREQ(table_.entries[3].alias, "-a");
  // The first character is dropped whatever it is, so a name without its dash loses a letter.
  EXPECT_STREQ(VmTypeOf(table_.entries[0]), "erver");
}

// The two files are not merged: -client from lib is absent. The bare -hotspot is refused because
// the i386 rules apply to the file that was opened.
TEST_F(VmTableTest, PrefersTheI386Table) {
  home_.Write("lib/jvm.cfg", "-client KNOWN\n");
  home_.Write("lib/i386/jvm.cfg", "-server KNOWN\n-hotspot\n");
  vmtest::Output output = vmtest::Capture([&] { Load(); });
  EXPECT_EQ(Names(), "-server");
  EXPECT_EQ(output.err,
            "Warning: missing VM type on line 2 of `" + home_.path() + "\\lib\\i386\\jvm.cfg'\n");
}

// Cutting the last character regardless would leave "KNOW", an unknown kind that still becomes a
// KNOWN entry. Only the empty standard error would reveal that, not the names.
TEST_F(VmTableTest, LastLineWithoutLineEndKeepsItsKind) {
  home_.Write("lib/jvm.cfg", "-client KNOWN\n-server KNOWN");
  vmtest::Output output = vmtest::Capture([&] { Load(); });
  EXPECT_EQ(output.err, "");
  EXPECT_EQ(Names(), "-client -server");
}

// Write stores the bytes unchanged, so the CRs do reach the reader. One left in place would end up
// in the name or the alias.
TEST_F(VmTableTest, CrLfLinesReadLikeLfLines) {
  home_.Write("lib/jvm.cfg", "-server\r\n-hotspot ALIASED_TO -server\r\n");
  vmtest::Output output = vmtest::Capture([&] { Load(); });
  EXPECT_EQ(output.err, "");
  EXPECT_EQ(Names(), "-server -hotspot");
  EXPECT_STREQ(table_.entries[1].alias, "-server");
}

TEST_F(VmTableTest, LongLinesArriveInPiecesThatCountAsLines) {
  std::string name = "-" + std::string(300, 'x');
  home_.Write("lib/jvm.cfg", name + " KNOWN\n-server KNOWN\n");
  vmtest::Output output = vmtest::Capture([&] { Load(); });
  EXPECT_EQ(output.err,
            "Warning: no leading - on line 2 of `" + home_.path() + "\\lib\\jvm.cfg'\n");
  ASSERT_EQ(table_.count, 3);
  EXPECT_EQ(std::string(table_.entries[0].name), name.substr(0, 279));
  EXPECT_EQ(std::string(table_.entries[1].name), std::string(22, 'x'));
  EXPECT_STREQ(table_.entries[2].name, "-server");
}

// Looks at an early and a late entry after loading 25, since growing must keep the entries already
// stored.
TEST_F(VmTableTest, GrowsPastItsFirstCapacity) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += "-vm" + std::to_string(i) + " KNOWN\n";
  home_.Write("lib/jvm.cfg", text);
  EXPECT_EQ(Load(), 25);
  EXPECT_STREQ(table_.entries[24].name, "-vm24");
  EXPECT_STREQ(table_.entries[9].name, "-vm9");
}

// Empty files are enough, as only the existence of jvm.dll matters. The names get a dash that the
// trace does not show, and the exact comparison also proves that no timing line is printed without
// a jvm.cfg.
TEST_F(VmTableTest, WithoutTableProbesTheVmDirectories) {
  home_.Write("bin/server/jvm.dll", "");
  home_.Write("bin/classic/jvm.dll", "");
  vmtest::Output output = vmtest::Capture([&] { Load(true); });
  EXPECT_EQ(Names(), "-server -classic");
  EXPECT_EQ(output.out, "Adding default VM ->server<-\nAdding default VM ->classic<-\n");
  EXPECT_EQ(table_.entries[0].vmType, VM_KNOWN);
}

TEST_F(VmTableTest, WithoutTableOrVmsIsEmpty) {
  home_.Write("bin/java.dll", "");
  EXPECT_EQ(Load(), 0);
}

// The index in the trace is the one the next entry would get. The rejected -bad prints 2 without
// using it up, so -hotspot prints 2 again; the comment line prints nothing.
TEST_F(VmTableTest, TracesEveryEntryUnderTheDebugSwitch) {
  home_.Write("lib/i386/jvm.cfg",
              "#x\n-server KNOWN\n-client IF_SERVER_CLASS -server\n-bad\n-hotspot ALIASED_TO "
              "-client\n");
  vmtest::Output output = vmtest::Capture([&] { Load(true); });
  std::string expected =
      "jvm.cfg[0] = ->-server<-\n"
      "jvm.cfg[1] = ->-client<-\n"
      "    name: -client  vmType: VM_IF_SERVER_CLASS  server_class: -server\n"
      "jvm.cfg[2] = ->-bad<-\n"
      "jvm.cfg[2] = ->-hotspot<-\n"
      "    name: -hotspot  vmType: VM_ALIASED_TO  alias: -client\n";
  // Must stop the test on a mismatch: with output shorter than the expected text, the substr below
  // would throw.
  ASSERT_EQ(output.out.substr(0, expected.size()), expected);
  std::string timing = output.out.substr(expected.size());
  // The measured time differs from run to run, so only the form of the line is checked.
  EXPECT_TRUE(vmtest::IsTimingLine(timing, " micro seconds to parse jvm.cfg\n")) << timing;
  EXPECT_STREQ(table_.entries[1].server_class, "-server");
}

// Loading again after the release must return 1, not 2, which shows that the table starts over and
// can be reused.
TEST_F(VmTableTest, ReleaseEmptiesTheTable) {
  home_.Write("lib/jvm.cfg", "-server KNOWN\n");
  Load();
  ReleaseVmTable(&table_);
  EXPECT_EQ(table_.count, 0);
  EXPECT_EQ(table_.entries, nullptr);
  EXPECT_EQ(Load(), 1);
}

}  // namespace
