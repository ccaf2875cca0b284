/*
 * Works out whether the launcher, given the configured java.args and class path, would find its
 * main class, and reports the answer as Ok, Warn and Fail lines. CheckClassPath first judges the
 * words of java.args, then has ListEntries expand the class path and CheckEntries turn the
 * listings into an ordered list of ClassSource records. That order matters, because the search for
 * the main class stops at the first source that holds it. The helpers append to one shared vector
 * of lines, so the order of the calls is the order of the report. Some outcomes of the java.args
 * words end the check early or move the search to another class path.
 */
#include "check/class_path_check.h"

#include <fstream>

#include "check/installation_check.h"
#include "check/jar_directory.h"
#include "check/launch_words.h"
#include "check/path_list.h"
#include "launcher/control/launch_configuration.h"
#include "launcher/control/start_sequence.h"
#include "launcher/platform/platform.h"

namespace {

// An argument file is a short text.
constexpr size_t kLargestArgumentFile = 16u << 20;

const char kServerJarHint[] =
    "put the server's jar (zandrel-server.jar) into ..\\lib, or fix java.class.path in "
    "config\\jvm.config";

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The entry names of the jar at |path|; empty when it is one, else why not. Sizes and
// offsets are 64-bit stream positions: a jar of 2 GB or more is read like any other.
std::string ReadArchiveNames(const std::string& path, std::vector<std::string>* names) {
  names->clear();
  std::ifstream file(NativeFilePath(path), std::ios::binary);
  if (!file.is_open()) return "cannot be opened";
  file.seekg(0, std::ios::end);
  std::streamoff size = file.tellg();
  // tellg gives -1 on failure, which must not reach the cast to an unsigned size below.
  if (!file || size < 0) return "cannot be read";
  // The reader holds the stream by reference, so it may be called only while this function runs.
  JarBytesReader read = [&file](uint64_t offset, size_t length, std::string* bytes) {
    bytes->assign(length, '\0');
    // A read that hits the end of the file leaves the stream in a failed state, and the next seek
    // would then fail too. Clearing first keeps each call independent of the one before.
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
    if (!file) return false;
    if (length == 0) return true;
    file.read(&(*bytes)[0], static_cast<std::streamsize>(length));
    // A short read counts as a failure: the buffer already has its full length, so the missing
    // tail would otherwise pass as zero bytes.
    return file.gcount() == static_cast<std::streamsize>(length);
  };
  return ReadJarEntryNames(static_cast<uint64_t>(size), read, names);
}

// A directory or a jar of the class path, with a jar's entry names.
struct ClassSource {
  std::string path;  // resolved from bin
  bool archive = false;
  bool readable = false;  // an archive whose central directory was read
  std::vector<std::string> names;
};

// A jar is searched by exact entry name in the names read earlier, while a directory is asked on
// disk at the time of the call. There the entry's slashes become backslashes, and a directory that
// happens to have the class file's name does not count.
bool Holds(const ClassSource& source, const std::string& className) {
  std::string entry = ClassEntryName(className);
  if (!source.archive) {
    std::string file = entry;
    for (char& c : file) {
      if (c == '/') c = '\\';
    }
    return PathExists(source.path + "\\" + file) && !IsDirectory(source.path + "\\" + file);
  }
  for (const std::string& name : source.names) {
    if (name == entry) return true;
  }
  return false;
}

// A directory yields classes when it holds anything besides the archives counted for it.
bool DirectoryHoldsClasses(const std::string& directory) {
  // Looks at the top level only and does not check for class files: a lone subdirectory such as
  // "com" is enough for true, while a directory holding just a.jar and b.zip gives false.
  for (const std::string& name : ListDirectory(directory + "\\*")) {
    if (name != "." && name != ".." && !EndsWith(name, ".jar") && !EndsWith(name, ".zip"))
      return true;
  }
  return false;
}

// What the start's expansion listed for one entry.
struct EntryListing {
  std::string entry;
  std::vector<std::string> jars;
  std::vector<std::string> zips;
};

// Runs the real expansion for its side effect: the lister records each pattern and what it found,
// and the expanded path itself is dropped. The two vectors grow together, so one index serves
// both.
std::vector<EntryListing> ListEntries(const std::string& bin, const std::string& classPath) {
  std::vector<std::vector<std::string>> listed;
  std::vector<std::string> patterns;
  DirectoryLister lister = [&](const std::string& pattern) {
    // The directory is looked up from bin, but the pattern is recorded as it came, so that
    // messages can show the entry in its configured form.
    std::vector<std::string> names = ListDirectory(PathFromBin(bin, pattern));
    patterns.push_back(pattern);
    listed.push_back(names);
    return names;
  };
  ExpandClassPath(NormalizeClassPath(classPath, kWindowsHost), bin, lister, kWindowsHost);
  std::vector<EntryListing> entries;
  // Two listings per entry: "<entry>\*.jar", then "<entry>\*.zip".
  for (size_t i = 0; i + 1 < patterns.size(); i += 2) {
    // Both suffixes have 6 characters, so "..\lib\*.jar" (12) is cut to its first 6, "..\lib". The
    // loop's test on i + 1 keeps listed[i + 1] in range and is also right for an empty list, where
    // size() - 1 would wrap around.
    entries.push_back({patterns[i].substr(0, patterns[i].size() - 6), listed[i], listed[i + 1]});
  }
  return entries;
}

// Returns a source even when the jar cannot be read, with readable false, so the caller needs no
// error path. The warning goes to |lines|; a caller that does not want it passes a vector it
// throws away.
ClassSource ArchiveSource(const std::string& path, std::vector<CheckLine>* lines) {
  ClassSource source;
  source.path = path;
  source.archive = true;
  std::string problem = ReadArchiveNames(path, &source.names);
  source.readable = problem.empty();
  if (!source.readable) {
    lines->push_back(Warn("class path jar " + ShownPath(path) + ": " + problem +
                              ", so the VM reads no classes from it",
                          "replace it with the copy of its package"));
  }
  return source;
}

// Each entry's line, and its directory and archives in class path order.
std::vector<ClassSource> CheckEntries(const std::string& bin,
                                      const std::vector<EntryListing>& entries,
                                      std::vector<CheckLine>* lines) {
  std::vector<ClassSource> sources;
  for (const EntryListing& listing : entries) {
    std::string resolved = PathFromBin(bin, listing.entry);
    std::string shown = "class path entry " + listing.entry + " (" + ShownPath(resolved) + ")";
    // An entry that is a file is read as an archive whatever its extension. Its Ok line says only
    // that the file is there; a warning about its contents may follow.
    if (!IsDirectory(resolved) && PathExists(resolved)) {
      lines->push_back(Ok(shown + ": a file"));
      sources.push_back(ArchiveSource(resolved, lines));
      continue;
    }
    // A missing entry gets its warning but no source, so later steps never see it.
    if (!IsDirectory(resolved)) {
      lines->push_back(Warn(shown + " does not exist", "fix java.class.path in jvm.config"));
      continue;
    }
    size_t jars = listing.jars.size();
    size_t zips = listing.zips.size();
    if (jars + zips == 0 && DirectoryHoldsClasses(resolved)) {
      lines->push_back(Ok(shown + ": a directory of classes, without .jar or .zip files"));
    } else if (jars + zips == 0) {
      lines->push_back(Warn(shown + ": a directory without .jar or .zip files",
                            "put the server's jar files there, or fix java.class.path"));
    } else {
      lines->push_back(Ok(shown + ": a directory with " + std::to_string(jars) + " .jar and " +
                          std::to_string(zips) + " .zip files"));
    }
    // The directory goes in ahead of its own archives, and jars ahead of zips. A class found both
    // loose in the directory and in one of its jars is therefore reported as in the directory.
    ClassSource directory;
    directory.path = resolved;
    sources.push_back(directory);
    for (const std::vector<std::string>* names : {&listing.jars, &listing.zips}) {
      for (const std::string& name : *names) sources.push_back(ArchiveSource(resolved + "\\" + name, lines));
    }
  }
  return sources;
}

bool YieldsAnything(const std::vector<ClassSource>& sources) {
  for (const ClassSource& source : sources) {
    // The readable flag has a meaning for archives only; it stays false for directories, which are
    // listed again instead. A jar that was read counts even if it has no entries.
    if (source.archive ? source.readable : DirectoryHoldsClasses(source.path)) return true;
  }
  return false;
}

// The directories and jars of a class path the VM gets as it is (no expansion).
std::vector<ClassSource> PlainSources(const std::string& bin, const std::string& classPath) {
  // Unlike CheckEntries, this adds no jars found inside a directory: a directory here offers only
  // its loose class files. Entries that do not exist are skipped, and problems with jars go to
  // |unused| and are not reported.
  std::vector<ClassSource> sources;
  std::vector<CheckLine> unused;
  for (std::string entry : SplitPathList(classPath)) {
    for (char& c : entry) {
      if (c == '/') c = '\\';
    }
    // An empty entry is the current directory.
    std::string resolved = entry.empty() ? bin : PathFromBin(bin, entry);
    if (IsDirectory(resolved)) {
      ClassSource directory;
      directory.path = resolved;
      sources.push_back(directory);
    } else if (PathExists(resolved)) {
      sources.push_back(ArchiveSource(resolved, &unused));
    }
  }
  return sources;
}

CheckLine MainClassLine(const std::string& className, const std::vector<ClassSource>& sources,
                        const std::string& where, const std::string& hint) {
  for (const ClassSource& source : sources) {
    if (Holds(source, className)) {
      return Ok("main class " + className + ", in " + ShownPath(source.path));
    }
  }
  return Fail("main class " + className + " is in no directory and no jar of " + where, hint);
}

// The WARN for a word of java.args that ends the options, with the quoting that keeps a
// value with blanks in one word.
CheckLine NamedWordLine(const LaunchWords& words, const std::string& serverClass) {
  std::string text = "java.args: \"" + words.operand + "\"" +
                     (words.fromArgumentFile ? ", from an argument file," : "") +
                     " is no option, so it ends the options and the launcher runs it as the "
                     "main class, with the class path and " + serverClass + " as its arguments";
  // When the word before looks like an option with a value, the example is built from the user's
  // own words: "-Dname=a" followed by "b" gives "-Dname=a b" in quotes. Otherwise a fixed example
  // is shown.
  bool value = !words.wordBefore.empty() && words.wordBefore[0] == '-' &&
               words.wordBefore.find('=') != std::string::npos;
  std::string example =
      value ? "\"" + words.wordBefore + " " + words.operand + "\"" : "\"-Dname=a b\"";
  if (words.fromArgumentFile) {
    return Warn(text, "in the argument file, put a word with blanks in double quotes, " + example +
                          ", with \\\\ for each backslash");
  }
  return Warn(text, "put a word with blanks in double quotes from its first character, " +
                        example + " (quotes inside a word are kept)");
}

}  // namespace

std::string ShownPath(const std::string& path) {
  std::string canonical;
  return CanonicalizePath(path, &canonical) ? canonical : path;
}

std::string ExpandClassPathFromBin(const std::string& bin, const std::string& classPath) {
  DirectoryLister lister = [&bin](const std::string& pattern) {
    return ListDirectory(PathFromBin(bin, pattern));
  };
  // These are the same arguments as in ListEntries, so the entries reported there match the class
  // path built here. A change to one must be made to the other.
  return ExpandClassPath(NormalizeClassPath(classPath, kWindowsHost), bin, lister, kWindowsHost);
}

ArgumentFileReader ArgumentFilesFromBin(const std::string& bin) {
  // |bin| is captured by value because the returned reader outlives this call. The reason for a
  // failed read is dropped; the caller learns only that it failed.
  return [bin](const std::string& name, std::string* text) {
    std::string reason;
    return ReadFileWithin(PathFromBin(bin, name), kLargestArgumentFile, text, &reason);
  };
}

std::vector<CheckLine> CheckClassPath(const std::string& bin, const std::string& javaArgs,
                                      const std::string& classPath, bool modernRuntime) {
  std::vector<CheckLine> lines;
  LaunchWords words = ReadLaunchWords(javaArgs, ExpandClassPathFromBin(bin, classPath),
                                      kServerMainClass, ArgumentFilesFromBin(bin));
  // The branches exclude each other, so at most one of these lines appears, and an unreadable
  // argument file comes first. The print-and-exit warning below is separate and can be added to
  // any of them.
  if (!words.ok) {
    lines.push_back(Fail("java.args: the launcher stops with exit code 1: " + words.error,
                         "fix the argument file's name after @ in java.args (a relative name is "
                         "taken from bin)"));
  } else if (words.jarFile || !words.module.empty()) {
    lines.push_back(Warn(DescribeProgramOfArgs(words, kServerMainClass, modernRuntime),
                         words.jarFile ? "remove -jar from java.args to run the server's class"
                                       : "remove -m from java.args to run the server's class"));
  } else if (words.namedInArgs) {
    lines.push_back(NamedWordLine(words, kServerMainClass));
  }
  if (!words.printAndExit.empty()) {
    lines.push_back(Warn("java.args: " + words.printAndExit +
                             " makes the launcher print (or check) and exit before the server's "
                             "main runs: the service would not start",
                         "remove " + words.printAndExit + " from java.args"));
  }

  std::vector<EntryListing> entries = ListEntries(bin, classPath);
  if (entries.empty()) {
    lines.push_back(Fail("java.class.path is empty: the server's classes cannot be found",
                         "set java.class.path in jvm.config, for example ../lib"));
    return lines;
  }
  std::vector<ClassSource> sources = CheckEntries(bin, entries, &lines);
  // The entries have been reported by now, but the search for the main class is left out: the
  // words could not be read, or java.args starts a jar or a module instead of the server's class.
  if (!words.ok || words.jarFile || !words.module.empty()) return lines;
  // The class named in java.args is looked for in the class path that java.args sets, or in bin
  // when it sets none. |sources| plays no part here, since java.class.path does not reach the VM
  // in this case.
  if (words.namedInArgs) {
    std::string where = words.vmClassPath
                            ? "the class path of java.args, " + *words.vmClassPath
                            : "the class path the VM gets: java.class.path comes after it and "
                              "does not reach the VM, which looks in " + ShownPath(bin) + " alone";
    lines.push_back(MainClassLine(words.operand,
                                  PlainSources(bin, words.vmClassPath.value_or("")), where,
                                  "fix java.args as the line above says"));
    return lines;
  }
  // With nothing to search, one message about the whole class path replaces the one saying that
  // the class is in no directory or jar.
  if (!YieldsAnything(sources)) {
    lines.push_back(Fail("the class path yields no classes and no jar, so " +
                             std::string(kServerMainClass) + " cannot be found",
                         kServerJarHint));
    return lines;
  }
  lines.push_back(MainClassLine(kServerMainClass, sources, "the class path", kServerJarHint));
  return lines;
}
