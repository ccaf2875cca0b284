// Shapes a fuzz input into what the code under test takes: an argument vector, or a file.
// Harness code only.
#ifndef ZANDREL_TESTSUPPORT_FUZZING_FUZZ_INPUT_H_
#define ZANDREL_TESTSUPPORT_FUZZING_FUZZ_INPUT_H_

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzzing {

// |program|, then the pieces of |text| between NUL bytes, then a null entry. Each entry
// is its own heap block, so a read past one's end is a sanitizer report.
class ArgumentVector {
 public:
  ArgumentVector(const char* program, const std::string& text) {
    Add(program);
    size_t start = 0;
    while (start <= text.size() && !text.empty()) {
      size_t end = text.find('\0', start);
      if (end == std::string::npos) end = text.size();
      Add(text.substr(start, end - start));
      start = end + 1;
    }
    entries_.push_back(nullptr);
  }
  ~ArgumentVector() {
    for (char* entry : entries_) std::free(entry);
  }
  ArgumentVector(const ArgumentVector&) = delete;
  ArgumentVector& operator=(const ArgumentVector&) = delete;

  int count() const { return static_cast<int>(entries_.size()) - 1; }
  char** vector() { return entries_.data(); }

 private:
  void Add(const std::string& text) {
    char* entry = static_cast<char*>(std::malloc(text.size() + 1));
    text.copy(entry, text.size());
    entry[text.size()] = '\0';
    entries_.push_back(entry);
  }

  std::vector<char*> entries_;
};

// A directory of this process's own under the temporary directory, made on first use and
// removed with its files when the process exits.
inline const std::string& ScratchDirectory() {
  // A plain array, so that the exit handler never sees a destroyed string.
  static char path[4096];
  static const std::string directory = [] {
    const char* base = std::getenv("TMPDIR");
    std::snprintf(path, sizeof path, "%s/zandrel-fuzz-XXXXXX",
                  base != nullptr && *base != '\0' ? base : "/tmp");
    if (mkdtemp(path) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    });
    return std::string(path);
  }();
  return directory;
}

// Writes |size| bytes to |path|, replacing the file.
inline void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

}  // namespace fuzzing

#endif  // ZANDREL_TESTSUPPORT_FUZZING_FUZZ_INPUT_H_
