// The resources built into zandrelsvc.exe: its manifest and the console texts, each of
// which must take exactly the printf arguments its callers pass.
#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "check/pe_image.h"
#include "resources/zandrelsvc_messages.h"
#include "testsupport/fixtures/paths.h"

namespace {

class ServiceResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryExA(BinaryPath("zandrelsvc").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module_);
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  HMODULE module_ = nullptr;
};

// The printf conversions of |format|, in order, e.g. "s,lu".
std::string Conversions(const std::string& format) {
  std::string found;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (i + 1 < format.size() && format[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t end = format.find_first_of("diouxXsScpn", i + 1);
    if (!found.empty()) found += ",";
    found += format.substr(i + 1, end - i);
    i = end;
  }
  return found;
}

TEST_F(ServiceResourcesTest, ConsoleTextsTakeTheirArguments) {
  struct Text {
    UINT id;
    const char* conversions;
  };
  const Text texts[] = {
      {IDS_SERVICE_REMOVED, "s"},     {IDS_SERVICE_STARTED, "s"},
      {IDS_SERVICE_START_STALLED, "s"}, {IDS_SERVICE_STOPPED, "s"},
      {IDS_SERVICE_STOP_STALLED, "s"}, {IDS_OPERATION_FAILED, "s,lu"},
      {IDS_CONNECTING, ""},           {IDS_STATE_START_PENDING, "s"},
      {IDS_STATE_STOP_PENDING, "s"},  {IDS_STATE_OTHER, "s"},
      {IDS_STATE_RUNNING, "s"},       {IDS_STATE_STOPPED, "s"},
  };
  for (const Text& text : texts) {
    char buffer[256] = {};
    int length = LoadStringA(module_, text.id, buffer, sizeof buffer);
    ASSERT_GT(length, 10) << text.id;
    // The loader's buffer holds 255 characters.
    EXPECT_LT(length, 255) << text.id;
    EXPECT_EQ(text.conversions, Conversions(buffer)) << text.id << ": " << buffer;
    EXPECT_EQ('\n', buffer[length - 1]) << text.id;
  }
}

TEST_F(ServiceResourcesTest, ManifestAsksForTheInvokersRightsAndDeclaresDpiAwareness) {
  HRSRC resource = FindResourceA(module_, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  ASSERT_NE(nullptr, resource);
  HGLOBAL loaded = LoadResource(module_, resource);
  ASSERT_NE(nullptr, loaded);
  std::string manifest(static_cast<const char*>(LockResource(loaded)),
                       SizeofResource(module_, resource));
  EXPECT_NE(std::string::npos, manifest.find("requestedExecutionLevel level=\"asInvoker\""));
  EXPECT_NE(std::string::npos, manifest.find("<dpiAware"));
  EXPECT_NE(std::string::npos, manifest.find(">true</dpiAware>"));
}

// A console program that loads the user-interface libraries no longer receives the log-off
// and shutdown control events, and a container engine stops its entrypoint with the latter.
TEST(ServiceImportsTest, TheWrapperLoadsNoUserInterfaceLibrary) {
  std::ifstream file(BinaryPath("zandrelsvc"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  std::string problem;
  std::vector<std::string> imports = PeImageImports(bytes, &problem);
  ASSERT_TRUE(problem.empty()) << problem;
  ASSERT_FALSE(imports.empty());
  for (const std::string& name : imports) {
    EXPECT_NE(0, _stricmp(name.c_str(), "user32.dll")) << name;
    EXPECT_NE(0, _stricmp(name.c_str(), "gdi32.dll")) << name;
  }
}

}  // namespace
