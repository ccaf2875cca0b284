#include "check/pe_image.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint16_t kMachineX64 = 0x8664;
constexpr uint16_t kMachineX86 = 0x14c;
constexpr uint16_t kMachineArm64 = 0xAA64;
constexpr uint16_t kPe32PlusMagic = 0x20b;
// Guards against a table that claims more names than any real image exports.
constexpr uint32_t kMostExportNames = 1000000;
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
  // longer or runs past the end.
  bool TextOf(uint64_t offset, size_t limit, std::string* text) const {
    if (offset >= bytes_.size()) return false;
    size_t end = bytes_.find('\0', offset);
    if (end == std::string::npos || end - offset > limit) return false;
    text->assign(bytes_, offset, end - offset);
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

struct Sections {
  uint64_t table = 0;  // offset of the first section header
  uint16_t count = 0;
};

// The file offset of relative virtual address |rva|; false when no section holds it.
bool FileOffsetOf(const Bytes& bytes, const Sections& sections, uint32_t rva, uint64_t* offset) {
  for (uint16_t i = 0; i < sections.count; ++i) {
    uint64_t header = sections.table + 40ull * i;
    uint32_t virtualSize, virtualAddress, rawSize, rawOffset;
    if (!bytes.U32(header + 8, &virtualSize) || !bytes.U32(header + 12, &virtualAddress) ||
        !bytes.U32(header + 16, &rawSize) || !bytes.U32(header + 20, &rawOffset)) {
      return false;
    }
    uint32_t size = virtualSize > rawSize ? virtualSize : rawSize;
    if (rva >= virtualAddress && rva - virtualAddress < size) {
      *offset = static_cast<uint64_t>(rawOffset) + (rva - virtualAddress);
      return true;
    }
  }
  return false;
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

}  // namespace

std::string PeImageProblem(const std::string& data, const char* symbol) {
  Bytes bytes(data);
  Headers headers;
  std::string problem = ReadHeaders(data, bytes, &headers);
  if (!problem.empty() || symbol == nullptr) return problem;

  uint32_t exportRva, exportSize;
  if (!ReadDirectory(bytes, headers, 0, &exportRva, &exportSize)) {
    return std::string("exports nothing, so no ") + symbol;
  }
  const Sections& sections = headers.sections;
  uint64_t exports;
  uint32_t nameCount, namesRva;
  uint64_t names;
  if (!FileOffsetOf(bytes, sections, exportRva, &exports) || !bytes.U32(exports + 24, &nameCount) ||
      !bytes.U32(exports + 32, &namesRva) ||
      (nameCount > 0 && !FileOffsetOf(bytes, sections, namesRva, &names))) {
    return "a damaged export table";
  }
  if (nameCount > kMostExportNames) return "a damaged export table";
  for (uint32_t i = 0; i < nameCount; ++i) {
    uint32_t nameRva;
    uint64_t name;
    if (!bytes.U32(names + 4ull * i, &nameRva)) return "a damaged export table";
    if (FileOffsetOf(bytes, sections, nameRva, &name) && bytes.TextAt(name, symbol)) return "";
  }
  return std::string("does not export ") + symbol;
}

std::vector<std::string> PeImageImports(const std::string& data, std::string* problem) {
  Bytes bytes(data);
  Headers headers;
  *problem = ReadHeaders(data, bytes, &headers);
  std::vector<std::string> names;
  if (!problem->empty()) return names;
  if (headers.sections.count > kMostPeSections) {
    *problem = "more than " + std::to_string(kMostPeSections) + " sections";
    return names;
  }
  uint32_t importRva, importSize;
  if (!ReadDirectory(bytes, headers, 1, &importRva, &importSize)) return names;
  uint64_t table;
  if (!FileOffsetOf(bytes, headers.sections, importRva, &table)) {
    *problem = "a damaged import table";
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
    if (!bytes.U32(entry, &lookup) || !bytes.U32(entry + 12, &nameRva) ||
        !bytes.U32(entry + 16, &addresses)) {
      *problem = "a damaged import table";
      return {};
    }
    if (lookup == 0 && nameRva == 0 && addresses == 0) return names;
    uint64_t nameOffset;
    std::string name;
    if (!FileOffsetOf(bytes, headers.sections, nameRva, &nameOffset) ||
        !bytes.TextOf(nameOffset, kLongestImportName, &name) || name.empty()) {
      *problem = "a damaged import table";
      return {};
    }
    names.push_back(name);
  }
}
