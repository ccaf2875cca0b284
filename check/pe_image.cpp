#include "check/pe_image.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint16_t kMachineX64 = 0x8664;
constexpr uint16_t kMachineX86 = 0x14c;
constexpr uint16_t kMachineArm64 = 0xAA64;
constexpr uint16_t kPe32PlusMagic = 0x20b;
// An imported DLL's name is a file name: longer is no name.
constexpr size_t kLongestImportName = 259;
constexpr uint32_t kImportDescriptorSize = 20;

// Little-endian reads that fail instead of reading past the end.
class Bytes {
 public:
  explicit Bytes(const std::string& bytes) : bytes_(bytes) {}
  bool U16(uint64_t offset, uint16_t* value) const {
    if (offset + 2 > bytes_.size()) return false;
    *value = static_cast<uint16_t>(Byte(offset) | Byte(offset + 1) << 8);
    return true;
  }
  bool U32(uint64_t offset, uint32_t* value) const {
    uint16_t low, high;
    if (!U16(offset, &low) || !U16(offset + 2, &high)) return false;
    *value = low | static_cast<uint32_t>(high) << 16;
    return true;
  }
  // The zero-terminated text at |offset| of at most |limit| characters; false when it is
  // longer or runs past the end. Looks at no more than |limit| + 1 bytes.
  bool TextOf(uint64_t offset, size_t limit, std::string* text) const {
    if (offset >= bytes_.size()) return false;
    size_t room = bytes_.size() - offset;
    size_t span = room < limit + 1 ? room : limit + 1;
    const void* end = std::memchr(bytes_.data() + offset, '\0', span);
    if (end == nullptr) return false;
    text->assign(bytes_, offset, static_cast<const char*>(end) - (bytes_.data() + offset));
    return true;
  }
  // True when the zero-terminated text at |offset| equals |text|.
  bool TextAt(uint64_t offset, const char* text) const {
    size_t length = std::strlen(text);
    if (offset + length + 1 > bytes_.size()) return false;
    return bytes_.compare(offset, length, text) == 0 && bytes_[offset + length] == '\0';
  }

 private:
  uint32_t Byte(uint64_t offset) const { return static_cast<unsigned char>(bytes_[offset]); }
  const std::string& bytes_;
};

// The steps one question takes, against kMostPeSteps.
struct Work {
  unsigned long steps = 0;
  bool Take(unsigned long count = 1) {
    steps += count;
    return steps <= kMostPeSteps;
  }
  bool exhausted() const { return steps > kMostPeSteps; }
};

struct Sections {
  uint64_t table = 0;  // offset of the first section header
  uint16_t count = 0;
};

// One section's place in memory and in the file.
struct Section {
  uint32_t virtualAddress = 0;
  uint32_t size = 0;  // the larger of its virtual and raw sizes
  uint32_t rawOffset = 0;
};

// The file offset of |rva| when |section| holds it.
bool OffsetIn(const Section& section, uint32_t rva, uint64_t* offset) {
  if (rva < section.virtualAddress || rva - section.virtualAddress >= section.size) return false;
  *offset = static_cast<uint64_t>(section.rawOffset) + (rva - section.virtualAddress);
  return true;
}

// The section that holds |rva|; false when none does, a header is cut, or the work is
// used up (each header looked at is a step).
bool FindSection(const Bytes& bytes, const Sections& sections, uint32_t rva, Work* work,
                 Section* found) {
  for (uint16_t i = 0; i < sections.count; ++i) {
    if (!work->Take()) return false;
    uint64_t header = sections.table + 40ull * i;
    uint32_t virtualSize, virtualAddress, rawSize, rawOffset;
    if (!bytes.U32(header + 8, &virtualSize) || !bytes.U32(header + 12, &virtualAddress) ||
        !bytes.U32(header + 16, &rawSize) || !bytes.U32(header + 20, &rawOffset)) {
      return false;
    }
    Section section{virtualAddress, virtualSize > rawSize ? virtualSize : rawSize, rawOffset};
    uint64_t unused;
    if (OffsetIn(section, rva, &unused)) {
      *found = section;
      return true;
    }
  }
  return false;
}

// The file offset of |rva|: in |near| when it holds it (no search), else wherever.
bool FileOffsetOf(const Bytes& bytes, const Sections& sections, const Section& near, uint32_t rva,
                  Work* work, uint64_t* offset) {
  if (OffsetIn(near, rva, offset)) return true;
  Section found;
  return FindSection(bytes, sections, rva, work, &found) && OffsetIn(found, rva, offset);
}

// Whether |count| items of |size| bytes from |rva| lie in |section|.
bool Holds(const Section& section, uint32_t rva, uint64_t count, uint32_t size) {
  return rva >= section.virtualAddress &&
         rva - section.virtualAddress + count * size <= section.size;
}

std::string MachineProblem(uint16_t machine) {
  if (machine == kMachineX86) return "a 32-bit (x86) image; a 64-bit Java runtime is needed";
  if (machine == kMachineArm64) return "an ARM64 image, not x64";
  char text[64];
  std::snprintf(text, sizeof text, "an image for machine 0x%04x, not x64", machine);
  return text;
}

// The headers every question starts from.
struct Headers {
  uint64_t optional = 0;  // offset of the optional header
  Sections sections;
};

// Empty with |headers| filled when |data| is a 64-bit image for x64; otherwise why not.
std::string ReadHeaders(const std::string& data, const Bytes& bytes, Headers* headers) {
  if (data.size() < 64 || data[0] != 'M' || data[1] != 'Z') {
    return data.empty() ? "an empty file" : "not a Windows DLL (no MZ header)";
  }
  uint32_t peOffset;
  if (!bytes.U32(0x3c, &peOffset) || peOffset + 24ull > data.size() ||
      data.compare(peOffset, 4, std::string("PE\0\0", 4)) != 0) {
    return "not a Windows DLL (no PE header)";
  }
  uint64_t fileHeader = peOffset + 4ull;
  uint16_t machine = 0, sectionCount = 0, optionalSize = 0, magic = 0;
  if (!bytes.U16(fileHeader, &machine) || !bytes.U16(fileHeader + 2, &sectionCount) ||
      !bytes.U16(fileHeader + 16, &optionalSize)) {
    return "a damaged PE header";
  }
  if (machine != kMachineX64) return MachineProblem(machine);
  uint64_t optional = fileHeader + 20;
  if (!bytes.U16(optional, &magic) || magic != kPe32PlusMagic) {
    return "not a 64-bit (PE32+) image";
  }
  if (sectionCount > kMostPeSections) {
    return "more than " + std::to_string(kMostPeSections) + " sections";
  }
  headers->optional = optional;
  headers->sections = Sections{optional + optionalSize, sectionCount};
  return "";
}

// The data directory |index| (0 exports, 1 imports); false when the image has none.
bool ReadDirectory(const Bytes& bytes, const Headers& headers, uint32_t index, uint32_t* rva,
                   uint32_t* size) {
  uint32_t directoryCount;
  uint64_t entry = headers.optional + 112 + 8ull * index;
  return bytes.U32(headers.optional + 108, &directoryCount) && directoryCount > index &&
         bytes.U32(entry, rva) && bytes.U32(entry + 4, size) && *rva != 0 && *size != 0;
}

// Why the export table fails, once the work is counted.
std::string ExportTableProblem(const Work& work) {
  return work.exhausted() ? "an export table that takes more than " +
                                std::to_string(kMostPeSteps) + " steps to read"
                          : "a damaged export table";
}

std::string ExportProblem(const Bytes& bytes, const Headers& headers, const char* symbol,
                          Work* work) {
  uint32_t exportRva, exportSize;
  if (!ReadDirectory(bytes, headers, 0, &exportRva, &exportSize)) {
    return std::string("exports nothing, so no ") + symbol;
  }
  const Sections& sections = headers.sections;
  Section exportSection, namesSection;
  uint64_t exports, names;
  uint32_t nameCount, namesRva;
  if (!FindSection(bytes, sections, exportRva, work, &exportSection) ||
      !OffsetIn(exportSection, exportRva, &exports) || !bytes.U32(exports + 24, &nameCount) ||
      !bytes.U32(exports + 32, &namesRva)) {
    return ExportTableProblem(*work);
  }
  if (nameCount > kMostPeExportNames) {
    return "an export table of more than " + std::to_string(kMostPeExportNames) + " names";
  }
  if (nameCount == 0) return std::string("does not export ") + symbol;
  if (!FindSection(bytes, sections, namesRva, work, &namesSection) ||
      !Holds(namesSection, namesRva, nameCount, 4) ||
      !OffsetIn(namesSection, namesRva, &names)) {
    return ExportTableProblem(*work);
  }
  for (uint32_t i = 0; i < nameCount; ++i) {
    uint32_t nameRva;
    uint64_t name;
    if (!work->Take() || !bytes.U32(names + 4ull * i, &nameRva)) return ExportTableProblem(*work);
    if (FileOffsetOf(bytes, sections, exportSection, nameRva, work, &name) &&
        bytes.TextAt(name, symbol)) {
      return "";
    }
    if (work->exhausted()) return ExportTableProblem(*work);
  }
  return std::string("does not export ") + symbol;
}

// Why the import table fails, once the work is counted.
std::string ImportTableProblem(const Work& work) {
  return work.exhausted() ? "an import table that takes more than " +
                                std::to_string(kMostPeSteps) + " steps to read"
                          : "a damaged import table";
}

std::vector<std::string> Imports(const Bytes& bytes, const Headers& headers, Work* work,
                                 std::string* problem) {
  std::vector<std::string> names;
  uint32_t importRva, importSize;
  if (!ReadDirectory(bytes, headers, 1, &importRva, &importSize)) return names;
  Section importSection;
  uint64_t table;
  if (!FindSection(bytes, headers.sections, importRva, work, &importSection) ||
      !OffsetIn(importSection, importRva, &table)) {
    *problem = ImportTableProblem(*work);
    return names;
  }
  // The table ends with an entry of zeros; its size is not always set exactly.
  for (uint32_t i = 0;; ++i) {
    if (i == kMostPeImports) {
      *problem = "an import table of more than " + std::to_string(kMostPeImports) + " entries";
      return {};
    }
    uint64_t entry = table + static_cast<uint64_t>(kImportDescriptorSize) * i;
    uint32_t lookup, nameRva, addresses;
    if (!work->Take() || !Holds(importSection, importRva, i + 1ull, kImportDescriptorSize) ||
        !bytes.U32(entry, &lookup) || !bytes.U32(entry + 12, &nameRva) ||
        !bytes.U32(entry + 16, &addresses)) {
      *problem = ImportTableProblem(*work);
      return {};
    }
    if (lookup == 0 && nameRva == 0 && addresses == 0) return names;
    uint64_t nameOffset;
    std::string name;
    if (!FileOffsetOf(bytes, headers.sections, importSection, nameRva, work, &nameOffset) ||
        !bytes.TextOf(nameOffset, kLongestImportName, &name) || name.empty()) {
      *problem = ImportTableProblem(*work);
      return {};
    }
    names.push_back(name);
  }
}

}  // namespace

std::string PeImageProblem(const std::string& data, const char* symbol, unsigned long* steps) {
  Bytes bytes(data);
  Headers headers;
  Work work;
  std::string problem = ReadHeaders(data, bytes, &headers);
  if (problem.empty() && symbol != nullptr) problem = ExportProblem(bytes, headers, symbol, &work);
  if (steps != nullptr) *steps = work.steps;
  return problem;
}

std::vector<std::string> PeImageImports(const std::string& data, std::string* problem,
                                        unsigned long* steps) {
  Bytes bytes(data);
  Headers headers;
  Work work;
  *problem = ReadHeaders(data, bytes, &headers);
  std::vector<std::string> names;
  if (problem->empty()) names = Imports(bytes, headers, &work, problem);
  if (steps != nullptr) *steps = work.steps;
  return names;
}
