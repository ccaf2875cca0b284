// The main of a fuzz harness outside libFuzzer: runs every file under the directories (or
// the files) it is given through LLVMFuzzerTestOneInput once, in name order, each in a
// heap block of exactly its size so that the sanitizers see any read past its end. A
// harness that traps or a sanitizer report ends the run with a failure; so does a corpus
// without a single input, which would test nothing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

// Files whose names start with a dot (.gitkeep) only hold a folder in the tree.
bool IsInput(const fs::path& path) {
  return fs::is_regular_file(path) && path.filename().string().rfind('.', 0) != 0;
}

std::vector<fs::path> InputsUnder(const fs::path& root) {
  std::vector<fs::path> inputs;
  if (fs::is_directory(root)) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
      if (IsInput(entry.path())) inputs.push_back(entry.path());
    }
  } else if (IsInput(root)) {
    inputs.push_back(root);
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

void RunInput(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // new[] of 0 bytes still gives a block whose every byte is out of bounds.
  std::unique_ptr<uint8_t[]> block(new uint8_t[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), block.get());
  std::printf("%s (%zu bytes)\n", path.string().c_str(), bytes.size());
  std::fflush(stdout);
  LLVMFuzzerTestOneInput(block.get(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  size_t count = 0;
  for (int i = 1; i < argc; ++i) {
    for (const fs::path& input : InputsUnder(argv[i])) {
      RunInput(input);
      ++count;
    }
  }
  if (count == 0) {
    std::fprintf(stderr, "no inputs found\n");
    return 1;
  }
  std::printf("%zu inputs replayed\n", count);
  return 0;
}
