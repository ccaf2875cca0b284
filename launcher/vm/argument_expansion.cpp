/*
 * Builds the final word list by passing the words through one Expander, which keeps its state from
 * the variable to the command line. Expand replaces an "@file" word, Add checks and stores the
 * resulting words, and Classify tracks whether the next word is an option's value and whether the
 * class has been named. The variable has to be added and closed with EndVariable before the first
 * command word. An error clears result_.ok, and the words after it are not processed.
 */
#include "launcher/vm/argument_expansion.h"

#include <cstring>

#include "launcher/vm/argument_file.h"
#include "launcher/vm/option_forms.h"

namespace {

const char kVariableName[] = "JDK_JAVA_OPTIONS";

// The options the java tool refuses in the variable: they name the main class or end the
// launcher without running it.
bool RefusedInVariable(const std::string& word) {
  static const char* const kRefused[] = {
      "-jar", "-m",           "--module", "-version", "--version", "-fullversion", "--full-version",
      "-X",   "--help-extra", "-h",       "-help",    "-?",        "--help",       "--dry-run",
  };
  for (const char* refused : kRefused) {
    if (word == refused) return true;
  }
  return false;
}

// Follows the words as the option walk will read them, to know where the class name is.
class Expander {
 public:
  explicit Expander(ArgumentFileReader readFile) : readFile_(readFile) {}

  // Adds |word| from the variable; false after an error.
  bool AddVariableWord(const std::string& word) { return Expand(word, true); }

  // After the variable's last word: a value it left missing is an error.
  bool EndVariable() {
    // An option at the end of the variable may not take its value from the command line: with
    // "-cp" there and "lib Main" given, "lib" would otherwise become the class path.
    if (pending_ == nullptr) return true;
    result_.standardError +=
        std::string("Error: ") + pending_->name + " " + pending_->missing + "\n";
    result_.ok = false;
    return false;
  }

  void AddCommandWord(const std::string& word) {
    // The caller's loop does not stop on an error, so this keeps later words from adding a second
    // message.
    if (!result_.ok) return;
    if (classNamed_)
      result_.words.push_back(word);
    else
      Expand(word, false);
  }

  ArgumentExpansion& result() { return result_; }
  bool classNamed() const { return classNamed_; }

 private:
  bool Expand(const std::string& word, bool fromVariable) {
    // As with java: after this option no word names an argument file.
    if (word == "--disable-@files" && pending_ == nullptr) filesDisabled_ = true;
    // A lone "@" names no file and is kept as an ordinary word. The pending option is not checked
    // here, so an "@file" can also supply the value of "-cp".
    if (filesDisabled_ || word.size() < 2 || word[0] != '@') return Add(word, fromVariable);
    // One "@" is removed and no file is read: "@@opts" becomes "@opts".
    if (word[1] == '@') return Add(word.substr(1), fromVariable);
    std::string text;
    if (!readFile_(word.substr(1), &text)) {
      result_.standardError += "Error: could not open `" + word.substr(1) + "'\n";
      result_.ok = false;
      return false;
    }
    // File words go to Add, not Expand, so an "@opts" inside a file stays a plain word. Words
    // after a class name in the same file are still stored, as application arguments.
    for (const std::string& fileWord : ParseArgumentFile(text)) {
      if (!Add(fileWord, fromVariable)) return false;
    }
    return true;
  }

  bool Add(const std::string& word, bool fromVariable) {
    // With an option pending the word is its value, so "--add-modules -version" passes.
    if (fromVariable && pending_ == nullptr && RefusedInVariable(word)) {
      result_.standardError += "Error: Option " + word +
                               " is not allowed in environment variable " + kVariableName + "\n";
      result_.ok = false;
      return false;
    }
    // Must run before the word is stored, because Classify takes the current size of the list as
    // this word's index.
    Classify(word);
    if (fromVariable && classNamed_) {
      result_.standardError +=
          std::string("Error: Cannot specify main class in environment variable ") + kVariableName +
          "\n";
      result_.ok = false;
      return false;
    }
    result_.words.push_back(word);
    return true;
  }

  void Classify(const std::string& word) {
    if (classNamed_) return;
    // The word after a value option is consumed whatever it looks like, so "Main" after
    // "--add-modules" does not name the class.
    if (pending_ != nullptr) {
      pending_ = nullptr;
    } else if ((pending_ = FindValueOption(word.c_str())) == nullptr && word[0] != '-') {
      // The first word that is neither a value nor starts with '-' ends the options. After "-jar"
      // this is the jar file, even with options in between: "-jar -Dx=1 app.jar" gives operand 2.
      classNamed_ = true;
      result_.operand = result_.words.size();
    } else if (word == "-jar") {
      result_.jarFile = true;
    }
  }

  ArgumentFileReader readFile_;
  const ValueOption* pending_ = nullptr;  // the option whose value comes next
  bool classNamed_ = false;
  bool filesDisabled_ = false;
  ArgumentExpansion result_;
};

bool IsVariableSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

bool SplitJavaOptionsVariable(const std::string& text, std::vector<std::string>* words) {
  words->clear();
  std::string word;
  // Kept apart from word.empty(), so that '' yields one empty word while blanks alone yield none.
  bool inWord = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (IsVariableSpace(c)) {
      if (inWord) words->push_back(word);
      word.clear();
      inWord = false;
    } else if (c == '"' || c == '\'') {
      // Looks for the same kind of quote, so the other kind inside is ordinary text: "c'd"e gives
      // c'de.
      size_t close = text.find(c, i + 1);
      if (close == std::string::npos) return false;
      word.append(text, i + 1, close - i - 1);
      inWord = true;
      // The loop's increment then steps past the closing quote.
      i = close;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words->push_back(word);
  return true;
}

ArgumentExpansion ExpandLauncherArguments(const std::vector<std::string>& arguments,
                                          const std::string* javaOptions,
                                          ArgumentFileReader readFile, size_t launcherWordsFrom) {
  Expander expander(readFile);
  ArgumentExpansion& result = expander.result();
  if (javaOptions != nullptr) {
    result.standardError =
        std::string("NOTE: Picked up ") + kVariableName + ": " + *javaOptions + "\n";
    std::vector<std::string> words;
    if (!SplitJavaOptionsVariable(*javaOptions, &words)) {
      result.standardError +=
          std::string("Error: Unmatched quote in environment variable ") + kVariableName + "\n";
      result.ok = false;
      return result;
    }
    for (const std::string& word : words) {
      if (!expander.AddVariableWord(word)) return result;
    }
    if (!expander.EndVariable()) return result;
  }
  // A mark for "not reached", turned into words.size() below if the loop never meets the index.
  result.launcherWordsAt = static_cast<size_t>(-1);
  for (size_t i = 0; i < arguments.size(); ++i) {
    // Recorded before the word is added, since expansion shifts the indices: if "@opts" gave three
    // words, the launcher word at argument 1 lands at 3.
    if (i == launcherWordsFrom) result.launcherWordsAt = result.words.size();
    expander.AddCommandWord(arguments[i]);
  }
  // Clearing comes first, so that the two positions below become 0 after an error here.
  if (!result.ok) result.words.clear();
  if (result.launcherWordsAt > result.words.size()) result.launcherWordsAt = result.words.size();
  if (!result.ok || !expander.classNamed()) result.operand = result.words.size();
  return result;
}
