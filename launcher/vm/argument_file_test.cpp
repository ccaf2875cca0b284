/*
 * Runs ParseArgumentFile over a table of texts and compares the whole list of words, so a missing,
 * extra or misplaced word fails the case. A failure prints the rule that the case stands for.
 */
#include "launcher/vm/argument_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// In the case of the quote that ends with its line, the LF after lib/ closes the quote, so cool/
// is read unquoted and the CR LF after it adds no empty word. In the first-column case, skipping
// blanks stops at the second backslash, which then escapes the first of four blanks, and all four
// stay.
TEST(ArgumentFileTest, ReadsTheWordsAsJavaDoes) {
  const struct {
    const char* rule;
    // A std::string, since the NUL case needs its length of 5 given; a plain C string would end
    // before the c.
    std::string text;
    Words words;
  } kCases[] = {
      {"white space separates", "a \t b\r\nc\fd\n", {"a", "b", "c", "d"}},
      {"nothing", " \n\t ", {}},
      {"double quotes keep blanks", "\"a b\" c", {"a b", "c"}},
      {"single quotes keep blanks", "'a b' c", {"a b", "c"}},
      {"quotes within a word", "a\"b c\"d c:\\Program\" \"Files", {"ab cd", "c:\\Program Files"}},
      {"the other quote is plain inside", "\"a'b\" 'c\"d'", {"a'b", "c\"d"}},
      {"an empty quoted word", "\"\" x ''", {"", "x", ""}},
      {"escapes inside quotes",
       "\"a\\\\b\" \"\\n\\t\\r\\f\" \"\\q\\\"\"",
       {"a\\b", "\n\t\r\f", "q\""}},
      {"backslash is plain outside quotes", "a\\\\b c\\ d\\", {"a\\\\b", "c\\", "d\\"}},
      {"a comment to the end of its line", "a # b c\nd #e", {"a", "d"}},
      {"a comment ends the word before it", "a#b\nc", {"a", "c"}},
      {"a quoted hash is no comment", "\"a#b\" '#'", {"a#b", "#"}},
      {"an open quote ends with its line",
       "-cp \"lib/\ncool/\r\napp",
       {"-cp", "lib/", "cool/", "app"}},
      {"an open quote ends with the text", "x \"a b", {"x", "a b"}},
      {"continuation joins without leading blanks",
       "-cp \"/a b:\\\n   \t/c d\"",
       {"-cp", "/a b:/c d"}},
      {"continuation after a CR LF", "\"a\\\r\n   b\"", {"ab"}},
      {"a first-column backslash keeps the blanks", "\"x\\\n\\    y\"", {"x    y"}},
      {"a backslash at the very end", "\"a\\", {"a"}},
      {"at-words are kept: no nesting, no escape", "@other @@x @", {"@other", "@@x", "@"}},
      {"a NUL ends the text", std::string("a b\0c", 5), {"a", "b"}},
      {"two-word options are plain words",
       "--add-opens java.base/java.lang=ALL-UNNAMED",
       {"--add-opens", "java.base/java.lang=ALL-UNNAMED"}},
  };
  for (const auto& c : kCases) EXPECT_EQ(ParseArgumentFile(c.text), c.words) << c.rule;
}

}  // namespace
