#include "check/pe_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

void Put16(std::string* bytes, size_t offset, uint16_t value) {
  (*bytes)[offset] = static_cast<char>(value & 0xff);
  (*bytes)[offset + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string* bytes, size_t offset, uint32_t value) {
  Put16(bytes, offset, static_cast<uint16_t>(value & 0xffff));
  Put16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

// A minimal DLL: one section at RVA 0x1000 (file offset 0x200) holding an export table
// with one name.
std::string MakeImage(uint16_t machine, uint16_t magic, const std::string& exportName) {
  std::string bytes(0x400, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  Put32(&bytes, 0x3c, 0x80);
  bytes.replace(0x80, 4, std::string("PE\0\0", 4));
  Put16(&bytes, 0x84, machine);
  Put16(&bytes, 0x86, 1);    // sections
  Put16(&bytes, 0x94, 240);  // optional header size
  Put16(&bytes, 0x98, magic);
  Put32(&bytes, 0x98 + 108, 16);      // data directories
  Put32(&bytes, 0x98 + 112, 0x1000);  // export table RVA
  Put32(&bytes, 0x98 + 116, 0x100);
  size_t section = 0x98 + 240;
  Put32(&bytes, section + 8, 0x200);
  Put32(&bytes, section + 12, 0x1000);
  Put32(&bytes, section + 16, 0x200);
  Put32(&bytes, section + 20, 0x200);
  Put32(&bytes, 0x200 + 24, 1);       // names
  Put32(&bytes, 0x200 + 32, 0x1040);  // name table RVA
  Put32(&bytes, 0x240, 0x1060);
  bytes.replace(0x260, exportName.size(), exportName);
  return bytes;
}

TEST(PeImageTest, TellsWhatTheFileIs) {
  const char* symbol = "JNI_CreateJavaVM";
  struct Case {
    std::string bytes;
    const char* problem;
  } cases[] = {
      {MakeImage(0x8664, 0x20b, symbol), ""},
      {MakeImage(0x14c, 0x10b, symbol), "a 32-bit (x86) image; a 64-bit Java runtime is needed"},
      {MakeImage(0xAA64, 0x20b, symbol), "an ARM64 image, not x64"},
      {MakeImage(0x8664, 0x10b, symbol), "not a 64-bit (PE32+) image"},
      {MakeImage(0x8664, 0x20b, "JNI_GetCreatedJavaVMs"), "does not export JNI_CreateJavaVM"},
      // A longer name that begins with the wanted one is another name.
      {MakeImage(0x8664, 0x20b, "JNI_CreateJavaVMx"), "does not export JNI_CreateJavaVM"},
      {"", "an empty file"},
      {"#!/bin/sh\necho this is not a library\n" + std::string(100, ' '),
       "not a Windows DLL (no MZ header)"},
      {"MZ" + std::string(100, '\xff'), "not a Windows DLL (no PE header)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.problem, PeImageProblem(c.bytes, symbol));
  EXPECT_EQ("", PeImageProblem(MakeImage(0x8664, 0x20b, "x"), nullptr));
}

TEST(PeImageTest, AnyCutOrDamageGivesAReasonNotACrash) {
  std::string good = MakeImage(0x8664, 0x20b, "JNI_CreateJavaVM");
  // Everything up to the end of the exported name is needed.
  const size_t needed = 0x260 + sizeof "JNI_CreateJavaVM";
  for (size_t length = 0; length < needed; ++length) {
    EXPECT_NE("", PeImageProblem(good.substr(0, length), "JNI_CreateJavaVM")) << length;
  }
  // Offsets and counts pointing anywhere.
  for (size_t offset :
       {size_t{0x3c}, size_t{0x86}, size_t{0x94}, size_t{0x98 + 108}, size_t{0x98 + 112},
        size_t{0x98 + 240 + 12}, size_t{0x200 + 24}, size_t{0x200 + 32}, size_t{0x240}}) {
    for (uint32_t value : {0u, 1u, 0x7fffffffu, 0xffffffffu}) {
      std::string damaged = good;
      Put32(&damaged, offset, value);
      PeImageProblem(damaged, "JNI_CreateJavaVM");
    }
  }
}

}  // namespace
