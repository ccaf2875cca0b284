/*
 * Builds the command line that starts or stops a launcher, and derives the launcher's names and
 * directory from a module path. The tab-separated parameters are split in two: plain tokens go
 * straight to the line, while user name and password pairs are gathered apart and added only to a
 * stop line. Text goes through BoundedText, which records an overflow instead of reporting it at
 * once, so the builder appends freely and checks before returning.
 */
#include "rules/launcher_command_line.h"

#include <cstdio>
#include <cstring>

#include "rules/module_names.h"

// The mask has the same length for every password, so the echo does not tell how long the real one
// is.
const char kPasswordMask[] = "********";

namespace {

// Appends to a fixed buffer and remembers when something did not fit, so that a line is
// refused whole rather than run cut short.
class BoundedText {
 public:
  BoundedText(char* buffer, size_t size) : buffer_(buffer), size_(size) {
    if (size_ > 0) buffer_[0] = '\0';
    // With no room at all the text counts as overflowed from the start, so no later call writes to
    // the buffer.
    overflow_ = size_ == 0;
  }
  void Append(const char* text, size_t length) {
    // After one piece is refused, later ones are dropped too, even if they would fit; otherwise
    // the line would lack a piece in its middle.
    if (overflow_) return;
    // ">=" keeps a byte for the terminator: with size 8 and 3 used, 4 characters fit and 5 do not.
    // |used_| stays below |size_|, so the subtraction cannot wrap.
    if (length >= size_ - used_) {
      overflow_ = true;
      return;
    }
    memcpy(buffer_ + used_, text, length);
    used_ += length;
    buffer_[used_] = '\0';
  }
  void Append(const char* text) { Append(text, strlen(text)); }
  bool overflow() const { return overflow_; }
  void Clear() {
    if (size_ > 0) buffer_[0] = '\0';
  }

 private:
  char* buffer_;
  size_t size_;
  size_t used_ = 0;
  bool overflow_;
};

// Points into the scanned text and has no terminator, so it is valid only as long as that text and
// must be used with its length.
struct Token {
  const char* text;
  size_t length;
};

// The next tab-separated token at or after *cursor; runs of tabs count as one separator.
bool NextToken(const char** cursor, Token* token) {
  const char* p = *cursor;
  while (*p == '\t') ++p;
  if (*p == '\0') return false;
  const char* end = p;
  while (*end != '\0' && *end != '\t') ++end;
  *token = {p, static_cast<size_t>(end - p)};
  *cursor = end;
  return true;
}

bool TokenIs(const Token& token, const char* word) {
  return token.length == strlen(word) && memcmp(token.text, word, token.length) == 0;
}

// Splits "Parameters": plain tokens go to |line|, pairs to |pairs|.
void AddParameters(const char* parameters, bool maskPasswords, BoundedText* line,
                   BoundedText* pairs) {
  if (parameters == nullptr) return;
  const char* cursor = parameters;
  Token token;
  bool have = NextToken(&cursor, &token);
  while (have) {
    Token value;
    bool isKey = TokenIs(token, "-username") || TokenIs(token, "-password");
    // A key takes the next token as its value, whatever it looks like. A key that comes last has
    // no value and goes to the line as a plain token.
    if (isKey && NextToken(&cursor, &value)) {
      bool masked = maskPasswords && TokenIs(token, "-password");
      pairs->Append(" ");
      pairs->Append(token.text, token.length);
      pairs->Append(" ");
      if (masked) {
        pairs->Append(kPasswordMask);
      } else {
        pairs->Append(value.text, value.length);
      }
      have = NextToken(&cursor, &token);
      continue;
    }
    line->Append(token.text, token.length);
    line->Append(" ");
    have = NextToken(&cursor, &token);
  }
}

// Judges an snprintf result. On false the buffer may hold shortened text, so callers must check
// before using it.
bool Fits(int length, size_t size) { return length >= 0 && static_cast<size_t>(length) < size; }

}  // namespace

CommandLineStatus BuildLauncherCommandLine(const LauncherCommandLineInput& input, char* buffer,
                                           size_t size) {
  BoundedText line(buffer, size);
  // The console's masked copy is held to the line's room only: a mask longer than a short
  // password must not leave the echo empty when the real pairs fit.
  char stopArguments[kCommandLineSize];
  // The size given here is all that bounds the writes, so kStopArgumentsSize must not exceed
  // kCommandLineSize.
  BoundedText pairs(stopArguments, input.maskPasswords ? sizeof stopArguments : kStopArgumentsSize);
  line.Append(input.fileName);
  line.Append(" ");
  AddParameters(input.parameters, input.maskPasswords, &line, &pairs);
  if (input.start) {
    for (int i = 0; i < input.extraCount; ++i) {
      line.Append(input.extraArguments[i] != nullptr ? input.extraArguments[i] : "");
      line.Append(" ");
    }
  }
  line.Append("-nohup ");
  if (input.start) {
    // The quotes keep an event name with blanks together as one argument.
    line.Append("-ntservice \"");
    line.Append(input.eventName);
    line.Append("\" -startByNTService ");
  } else {
    // Checked before the line's own overflow, so this status wins when both are too long. A start
    // line does not use the pairs and ignores their overflow.
    if (pairs.overflow()) {
      line.Clear();
      return CommandLineStatus::kStopArgumentsTooLong;
    }
    line.Append("-stop ");
    line.Append(stopArguments);
  }
  if (line.overflow()) {
    line.Clear();
    return CommandLineStatus::kTooLong;
  }
  return CommandLineStatus::kBuilt;
}

bool LauncherBaseNameOf(const char* modulePath, char* buffer, size_t size) {
  PathPieces pieces = SplitWindowsPath(modulePath);
  size_t length = pieces.baseNameLength;
  // Cuts at the first lower-case "svc", so "zandrelsvc" gives "zandrel"; a name without it is kept
  // whole. Writing i + 3 on the left avoids a subtraction that would wrap for names under three
  // characters.
  for (size_t i = 0; i + 3 <= pieces.baseNameLength; ++i) {
    if (memcmp(pieces.baseName + i, "svc", 3) == 0) {
      length = i;
      break;
    }
  }
  return Fits(snprintf(buffer, size, "%.*s", static_cast<int>(length), pieces.baseName), size);
}

bool LauncherFileNameOf(const char* modulePath, const char* baseName, char* buffer,
                        size_t size) {
  PathPieces pieces = SplitWindowsPath(modulePath);
  // Nothing is put between the two parts, so the dot has to come with the extension piece.
  return Fits(snprintf(buffer, size, "%s%.*s", baseName, static_cast<int>(pieces.extensionLength),
                       pieces.extension),
              size);
}

bool LauncherDirectoryOf(const char* modulePath, char* buffer, size_t size) {
  PathPieces pieces = SplitWindowsPath(modulePath);
  size_t directoryLength = pieces.directoryLength;
  if (directoryLength > 0 && (pieces.directory[directoryLength - 1] == '\\' ||
                              pieces.directory[directoryLength - 1] == '/')) {
    --directoryLength;
  }
  return Fits(snprintf(buffer, size, "%.*s%.*s", static_cast<int>(pieces.driveLength),
                       pieces.drive, static_cast<int>(directoryLength), pieces.directory),
              size);
}
