// The version resource of every shipped file, read back from the built files the way
// Explorer's properties page reads it: one version, the project's, everywhere.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "testsupport/fixtures/paths.h"
#include "zandrel_version.h"

namespace {

// Loads the version resource of each listed file into memory and compares its two forms: the
// binary block with packed numbers, and the strings that people read. The expected numbers and
// text come from the project's version header, while names and descriptions come from the table
// below. The files must have been built into the binary directory before the test runs.
struct Shipped {
  const char* fileName;
  const char* description;
};

const Shipped kShipped[] = {
    {"zandrel.exe", "Zandrel server launcher"},
    {"zandrelsvc.exe", "Zandrel service wrapper"},
    {"zandrelsvcmsg.dll", "Zandrel service event messages"},
    {"zandrelcheck.exe", "Zandrel installation check"},
    {"zandrelctl.exe", "Zandrel service control"},
};

std::string StringValue(const std::vector<char>& info, const char* name) {
  // 0409 is US English and 04B0 the Unicode code page; strings stored under another pair would not
  // be found.
  std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
  char* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) ||
      value == nullptr) {
    return "<missing>";
  }
  // |value| points into |info|, so the text is copied out, up to its terminator or |length|.
  return std::string(value, strnlen(value, length));
}

TEST(VersionResourcesTest, EveryShippedFileCarriesTheProjectVersion) {
  // Two 16-bit parts share a DWORD: version 2.3.4 gives 0x00020003 here and 0x00040000 below.
  const DWORD expectedMs = (ZANDREL_VERSION_MAJOR << 16) | ZANDREL_VERSION_MINOR;
  const DWORD expectedLs = ZANDREL_VERSION_PATCH << 16;
  for (const Shipped& file : kShipped) {
    SCOPED_TRACE(file.fileName);
    std::string path = BinaryDirectory() + "\\" + file.fileName;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    ASSERT_GT(size, 0u) << "no version resource, error " << GetLastError();
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // The block must be large enough before its fields are read through the pointer.
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(0xFEEF04BDu, fixed->dwSignature);
    EXPECT_EQ(expectedMs, fixed->dwFileVersionMS);
    EXPECT_EQ(expectedLs, fixed->dwFileVersionLS);
    EXPECT_EQ(expectedMs, fixed->dwProductVersionMS);
    EXPECT_EQ(expectedLs, fixed->dwProductVersionLS);
    EXPECT_EQ(std::string(file.fileName).find(".dll") != std::string::npos ? DWORD{VFT_DLL}
                                                                           : DWORD{VFT_APP},
              fixed->dwFileType);

    EXPECT_EQ(ZANDREL_VERSION_TEXT, StringValue(info, "FileVersion"));
    EXPECT_EQ(ZANDREL_VERSION_TEXT, StringValue(info, "ProductVersion"));
    EXPECT_EQ("Zandrel for Windows", StringValue(info, "ProductName"));
    EXPECT_EQ(file.description, StringValue(info, "FileDescription"));
    EXPECT_EQ(file.fileName, StringValue(info, "OriginalFilename"));
  }
}

}  // namespace
