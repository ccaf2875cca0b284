/*
 * Splits a text into words in one pass, a character or an escape at a time. The loop picks the
 * quoted or the unquoted reader by the quote character now open, and both add to one shared word.
 * A word is stored when a separator, a comment, a line end inside quotes or the end of the text is
 * met.
 */
#include "launcher/vm/argument_file.h"

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// The reading position and the word being built.
class ArgumentFileReader {
 public:
  explicit ArgumentFileReader(const std::string& text)
      : text_(text), end_(text.find('\0') == std::string::npos ? text.size() : text.find('\0')) {}

  std::vector<std::string> Read() {
    while (at_ < end_) {
      if (quote_ != '\0')
        ReadQuoted();
      else
        ReadPlain();
    }
    EndWord();
    return words_;
  }

 private:
  void EndWord() {
    // The flag decides, not the length: "" stores an empty word, while two blanks in a row store
    // nothing.
    if (inWord_) words_.push_back(word_);
    word_.clear();
    inWord_ = false;
  }

  void ReadPlain() {
    char c = text_[at_++];
    if (IsSeparator(c)) {
      EndWord();
    } else if (c == '#') {
      EndWord();
      while (at_ < end_ && !IsLineEnd(text_[at_])) ++at_;
    } else if (c == '"' || c == '\'') {
      quote_ = c;
      inWord_ = true;
    } else {
      word_ += c;
      inWord_ = true;
    }
  }

  void ReadQuoted() {
    char c = text_[at_++];
    if (c == quote_) {
      // The word stays open after its closing quote, so a"b c"d gives the one word ab cd.
      quote_ = '\0';
    } else if (IsLineEnd(c)) {
      // An open quote ends at the end of its line, and so does the word.
      quote_ = '\0';
      EndWord();
    } else if (c == '\\') {
      ReadEscape();
    } else {
      word_ += c;
    }
  }

  // After a backslash inside quotes.
  void ReadEscape() {
    if (at_ == end_) return;
    char c = text_[at_++];
    if (IsLineEnd(c)) {
      // CR LF counts as one line end; an LF left behind would end the quote and split the word.
      if (c == '\r' && at_ < end_ && text_[at_] == '\n') ++at_;
      while (at_ < end_ && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\f')) ++at_;
      return;
    }
    switch (c) {
      case 'n':
        word_ += '\n';
        break;
      case 't':
        word_ += '\t';
        break;
      case 'r':
        word_ += '\r';
        break;
      case 'f':
        word_ += '\f';
        break;
      default:
        word_ += c;
    }
  }

  const std::string& text_;
  size_t end_;
  size_t at_ = 0;
  char quote_ = '\0';
  bool inWord_ = false;
  std::string word_;
  std::vector<std::string> words_;
};

}  // namespace

std::vector<std::string> ParseArgumentFile(const std::string& text) {
  return ArgumentFileReader(text).Read();
}
