#include "check/pe_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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

// A 64-bit image whose one section (RVA 0x1000, file offset 0x200, |sectionSize| bytes)
// holds an import table at RVA 0x1000 with an entry per name, the names after it, then
// the entry of zeros.
std::string MakeImportingImage(const std::vector<std::string>& names,
                               uint32_t sectionSize = 0x1000) {
  std::string bytes = MakeImage(0x8664, 0x20b, "x");
  bytes.resize(0x200 + sectionSize, '\0');
  std::fill(bytes.begin() + 0x200, bytes.end(), '\0');
  Put32(&bytes, 0x98 + 112, 0);       // no exports
  Put32(&bytes, 0x98 + 116, 0);
  Put32(&bytes, 0x98 + 120, 0x1000);  // import table RVA
  Put32(&bytes, 0x98 + 124, 20 * static_cast<uint32_t>(names.size() + 1));
  size_t section = 0x98 + 240;
  Put32(&bytes, section + 8, sectionSize);
  Put32(&bytes, section + 16, sectionSize);
  uint32_t nameRva = 0x1000 + 20 * static_cast<uint32_t>(names.size() + 1);
  for (size_t i = 0; i < names.size(); ++i) {
    size_t entry = 0x200 + 20 * i;
    Put32(&bytes, entry, 0x1f00);       // lookup table
    Put32(&bytes, entry + 12, nameRva);
    Put32(&bytes, entry + 16, 0x1f00);  // address table
    bytes.replace(nameRva - 0x1000 + 0x200, names[i].size(), names[i]);
    nameRva += static_cast<uint32_t>(names[i].size()) + 1;
  }
  return bytes;
}

TEST(PeImageImportsTest, ListsTheImportedDlls) {
  const std::vector<std::string> names = {"KERNEL32.dll", "vcruntime140.dll",
                                          "api-ms-win-crt-runtime-l1-1-0.dll"};
  std::string problem = "untouched";
  EXPECT_EQ(names, PeImageImports(MakeImportingImage(names), &problem));
  EXPECT_EQ("", problem);
  EXPECT_TRUE(PeImageImports(MakeImportingImage({}), &problem).empty());
  EXPECT_EQ("", problem);
  // Without an import directory the image imports nothing.
  EXPECT_TRUE(PeImageImports(MakeImage(0x8664, 0x20b, "x"), &problem).empty());
  EXPECT_EQ("", problem);
}

TEST(PeImageImportsTest, DamagedOrOversizedTablesGiveAReason) {
  std::string image = MakeImportingImage({"a.dll"});
  auto problemOf = [](const std::string& bytes) {
    std::string problem;
    std::vector<std::string> names = PeImageImports(bytes, &problem);
    EXPECT_TRUE(names.empty() || problem.empty());
    return problem;
  };
  std::string unterminated = MakeImportingImage({"a.dll"}, 0x2d);
  std::string longName = MakeImportingImage({std::string(260, 'n')});
  std::string noEnd = image;
  for (size_t i = 0x200; i < noEnd.size(); ++i) noEnd[i] = '\x01';
  std::string manySections = image;
  Put16(&manySections, 0x86, 97);
  std::string nameOutside = image;
  Put32(&nameOutside, 0x200 + 12, 0x9000);
  // 100,000 entries that all name one DLL, and no end.
  std::string endless = MakeImportingImage({"a.dll"}, 0x200000);
  for (uint32_t i = 1; i <= 100000; ++i) {
    endless.replace(0x200 + 20 * i, 20, endless, 0x200, 20);
  }
  Put32(&endless, 0x200 + 12, 0x1000 + 20 * 100001);
  for (uint32_t i = 1; i <= 100000; ++i) Put32(&endless, 0x200 + 20 * i + 12, 0x1000 + 20 * 100001);
  endless.replace(0x200 + 20 * 100001, 6, std::string("a.dll\0", 6));
  const struct {
    std::string bytes;
    const char* problem;
  } kCases[] = {
      {MakeImage(0x14c, 0x10b, "x"), "a 32-bit (x86) image; a 64-bit Java runtime is needed"},
      {unterminated, "a damaged import table"},
      {longName, "a damaged import table"},
      {noEnd, "a damaged import table"},
      {manySections, "more than 96 sections"},
      {nameOutside, "a damaged import table"},
      {endless, "an import table of more than 100000 entries"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.problem, problemOf(c.bytes));
  // Cut anywhere: a reason, never a read past the end.
  for (size_t length = 0; length < image.size(); length += 7) problemOf(image.substr(0, length));
}

// A 64-bit image with |sectionCount| sections (the header claims |claimedSections|), the
// last of which (RVA 0x1000, file offset 0x2000) holds an export table of |nameCount|
// names claiming |claimedNames|. Each name's address is |nameRva| or, when 0, the one
// string "JNI_CreateJavaVM" after the table.
std::string MakeExportingImage(uint32_t sectionCount, uint32_t claimedSections, uint32_t nameCount,
                               uint32_t claimedNames, uint32_t nameRva = 0) {
  const uint32_t data = 0x2000;
  const uint32_t sectionSize = 0x40 + 4 * nameCount + 0x20;
  std::string bytes = MakeImage(0x8664, 0x20b, "x");
  bytes.assign(data + sectionSize, '\0');
  bytes.replace(0, 0x200, MakeImage(0x8664, 0x20b, "x"), 0, 0x200);
  std::fill(bytes.begin() + 0x188, bytes.begin() + 0x200, '\0');
  Put16(&bytes, 0x86, static_cast<uint16_t>(claimedSections));
  for (uint32_t i = 0; i < sectionCount; ++i) {
    size_t header = 0x188 + 40 * i;
    bool last = i + 1 == sectionCount;
    Put32(&bytes, header + 8, last ? sectionSize : 0x1000);
    Put32(&bytes, header + 12, last ? 0x1000 : 0x10000000 + 0x1000 * i);
    Put32(&bytes, header + 16, last ? sectionSize : 0);
    Put32(&bytes, header + 20, data);
  }
  Put32(&bytes, data + 24, claimedNames);
  Put32(&bytes, data + 32, 0x1040);
  uint32_t stringRva = 0x1040 + 4 * nameCount;
  for (uint32_t i = 0; i < nameCount; ++i) {
    Put32(&bytes, data + 0x40 + 4 * i, nameRva != 0 ? nameRva : stringRva);
  }
  bytes.replace(data + 0x40 + 4 * nameCount, 16, "JNI_CreateJavaVM");
  return bytes;
}

TEST(PeImageTest, CraftedTablesFailWithinTheirBounds) {
  const char* symbol = "JNI_CreateJavaVM";
  const struct {
    const char* name;
    std::string bytes;
    std::string problem;
    unsigned long mostSteps;
  } kCases[] = {
      {"a real-sized table", MakeExportingImage(8, 8, 1000, 1000), "", 20},
      {"the most names, the last one wanted",
       MakeExportingImage(96, 96, kMostPeExportNames, kMostPeExportNames,
                          0x1040 + 4 * kMostPeExportNames),
       "", kMostPeExportNames + 2 * 96},
      {"65,535 sections claimed", MakeExportingImage(96, 65535, 1, 1), "more than 96 sections", 0},
      {"1,000,000 names", MakeExportingImage(96, 96, 1000000, 1000000),
       "an export table of more than 100000 names", 96},
      {"names that no section holds", MakeExportingImage(96, 96, kMostPeExportNames,
                                                         kMostPeExportNames, 0x7fff0000),
       "an export table that takes more than 1000000 steps to read", kMostPeSteps + 1},
  };
  for (const auto& c : kCases) {
    unsigned long steps = 0;
    EXPECT_EQ(c.problem, PeImageProblem(c.bytes, symbol, &steps)) << c.name;
    EXPECT_LE(steps, c.mostSteps) << c.name;
  }
  // The same header bound holds for the import table.
  std::string problem;
  unsigned long steps = 1;
  EXPECT_TRUE(PeImageImports(MakeExportingImage(96, 65535, 1, 1), &problem, &steps).empty());
  EXPECT_EQ("more than 96 sections", problem);
  EXPECT_EQ(0u, steps);
}

TEST(PeImageImportsTest, NamesInTheTablesOwnSectionCostNoSearch) {
  // A step per entry, one search for the table's section.
  std::string image = MakeImportingImage({"a.dll", "b.dll"});
  std::string problem;
  unsigned long steps = 0;
  EXPECT_EQ((std::vector<std::string>{"a.dll", "b.dll"}), PeImageImports(image, &problem, &steps));
  EXPECT_LE(steps, 5u);
}

}  // namespace
