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

}  // namespace

std::string PeImageProblem(const std::string& data, const char* symbol) {
  Bytes bytes(data);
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
  if (symbol == nullptr) return "";

  uint32_t directoryCount, exportRva, exportSize;
  if (!bytes.U32(optional + 108, &directoryCount) || directoryCount < 1 ||
      !bytes.U32(optional + 112, &exportRva) || !bytes.U32(optional + 116, &exportSize) ||
      exportRva == 0 || exportSize == 0) {
    return std::string("exports nothing, so no ") + symbol;
  }
  Sections sections{optional + optionalSize, sectionCount};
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
