/*
 * Builds the table of VMs that a runtime offers, from its jvm.cfg or, when none can be opened,
 * from the VM libraries that are present. LoadVmTable reads the file piece by piece;
 * ParseVmTableLine turns a piece into a VmTableLine without printing or touching the table, and
 * ApplyLine then warns, traces and appends. Entries keep the order of the lines, which matters
 * because selection takes entry 0 as the default. The table owns its array and its copies of the
 * texts until ReleaseVmTable, which the destructor also calls, frees them.
 */
#include "launcher/vm/vm_table.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/platform/platform.h"
#include "launcher/vm/allocate.h"
#include "launcher/vm/debug_trace.h"
#include "launcher/vm/exit_process.h"
#include "launcher/vm/host_system.h"
#include "launcher/vm/path_buffer.h"
#include "rules/scoped_file.h"

namespace {

// jvm.cfg's own line buffer: longer lines arrive in pieces of 279 bytes.
constexpr int kLineBufferSize = 280;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* SkipBlanks(const char* text) {
  while (IsBlank(*text)) ++text;
  return text;
}

const char* SkipWord(const char* text) {
  while (*text != '\0' && !IsBlank(*text)) ++text;
  return text;
}

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The word after a keyword such as ALIASED_TO: past the keyword's own word and blanks.
std::string WordAfterKeyword(const char* keyword) {
  // For "ALIASED_TO -client" this steps over the keyword and the blanks to -client; with nothing
  // after the keyword both ends meet and the result is empty.
  const char* word = SkipBlanks(SkipWord(keyword));
  return std::string(word, SkipWord(word));
}

// Keywords match as prefixes, so KNOWNX counts as KNOWN. A word that matches none still gives a
// KNOWN entry with a warning, whereas a missing alias or server class rejects the line.
void ReadKind(const char* keyword, VmTableLine* line) {
  if (StartsWith(keyword, "KNOWN")) {
    line->vmType = VM_KNOWN;
  } else if (StartsWith(keyword, "ALIASED_TO")) {
    line->alias = WordAfterKeyword(keyword);
    line->vmType = VM_ALIASED_TO;
    if (line->alias.empty()) line->warning = VmLineWarning::kMissingAlias;
  } else if (StartsWith(keyword, "WARN")) {
    line->vmType = VM_WARN;
  } else if (StartsWith(keyword, "IGNORE")) {
    line->vmType = VM_IGNORE;
  } else if (StartsWith(keyword, "ERROR")) {
    line->vmType = VM_ERROR;
  } else if (StartsWith(keyword, "IF_SERVER_CLASS")) {
    line->alias = WordAfterKeyword(keyword);
    line->vmType = VM_IF_SERVER_CLASS;
    if (line->alias.empty()) line->warning = VmLineWarning::kMissingServerClass;
  } else {
    line->vmType = VM_KNOWN;
    line->warning = VmLineWarning::kUnknownType;
  }
  line->rejected = line->warning == VmLineWarning::kMissingAlias ||
                   line->warning == VmLineWarning::kMissingServerClass;
}

void GrowTable(VmTable* table) {
  if (table->count < table->capacity) return;
  int capacity = table->capacity == 0 ? 10 : table->capacity * 2;
  auto* grown = static_cast<VmTableEntry*>(AllocateOrExit(sizeof(VmTableEntry) * capacity));
  // Copies the text pointers, not the texts; the new array takes them over, so only the old array
  // is freed.
  if (table->count > 0) std::memcpy(grown, table->entries, sizeof(VmTableEntry) * table->count);
  std::free(table->entries);
  table->entries = grown;
  table->capacity = capacity;
}

void AppendEntry(VmTable* table, const char* name, int vmType, const char* alias,
                 const char* serverClass) {
  GrowTable(table);
  VmTableEntry& entry = table->entries[table->count++];
  entry.name = CopyTextOrExit(name);
  entry.vmType = vmType;
  entry.alias = alias != nullptr ? CopyTextOrExit(alias) : nullptr;
  entry.server_class = serverClass != nullptr ? CopyTextOrExit(serverClass) : nullptr;
}

// Each format takes the line number first and the file name second, as ApplyLine passes them; null
// means there is nothing to print.
const char* WarningFormat(VmLineWarning warning) {
  switch (warning) {
    case VmLineWarning::kMissingType:
      return "Warning: missing VM type on line %d of `%s'\n";
    case VmLineWarning::kMissingAlias:
      return "Warning: missing VM alias on line %d of `%s'\n";
    case VmLineWarning::kMissingServerClass:
      return "Warning: missing server class VM on line %d of `%s'\n";
    case VmLineWarning::kUnknownType:
      return "Warning: unknown VM type on line %d of `%s'\n";
    case VmLineWarning::kNone:
      break;
  }
  return nullptr;
}

void ApplyLine(bool debug, VmTable* table, const VmTableLine& line, int lineNumber,
               const std::string& fileName) {
  if (line.comment) return;
  if (line.noLeadingDash)
    std::fprintf(stderr, "Warning: no leading - on line %d of `%s'\n", lineNumber,
                 fileName.c_str());
  if (const char* format = WarningFormat(line.warning))
    std::fprintf(stderr, format, lineNumber, fileName.c_str());
  // Traced before the rejection test, so count is the index the entry would get, and a rejected
  // line shares its number with the next one.
  TraceLine(debug, stdout, "jvm.cfg[%d] = ->%s<-\n", table->count, line.name.c_str());
  if (line.rejected) return;
  // The parser keeps both kinds of second word in line.alias; here each goes to the entry field
  // that fits its kind, and the other stays null.
  const char* alias = line.vmType == VM_ALIASED_TO ? line.alias.c_str() : nullptr;
  const char* serverClass = line.vmType == VM_IF_SERVER_CLASS ? line.alias.c_str() : nullptr;
  AppendEntry(table, line.name.c_str(), line.vmType, alias, serverClass);
  if (alias != nullptr)
    TraceLine(debug, stdout, "    name: %s  vmType: %s  alias: %s\n", line.name.c_str(),
              "VM_ALIASED_TO", alias);
  if (serverClass != nullptr)
    TraceLine(debug, stdout, "    name: %s  vmType: %s  server_class: %s\n", line.name.c_str(),
              "VM_IF_SERVER_CLASS", serverClass);
}

// Without a jvm.cfg, the VMs that are present are the table.
int AddDefaultVms(const LaunchHost& host, const std::string& runtimeHome, VmTable* table) {
  // The order decides the default: in an empty table -client becomes entry 0 when its library is
  // found. Entries keep the dash, as options are matched with it, while the path takes the name
  // without it.
  for (const char* name : {"-client", "-server", "-classic"}) {
    if (!PathFoundWithinLimit(VmLibraryPath(host.system, runtimeHome, name + 1))) continue;
    AppendEntry(table, name, VM_KNOWN, nullptr, nullptr);
    TraceLine(host.debug, stdout, "Adding default VM ->%s<-\n", name + 1);
  }
  return table->count;
}

}  // namespace

VmTableLine ParseVmTableLine(const char* piece, bool fromLibDirectory) {
  VmTableLine line;
  if (piece[0] == '#') {
    line.comment = true;
    return line;
  }
  line.noLeadingDash = piece[0] != '-';
  std::string text = piece;
  // Only a real line end goes; a last line without one keeps its last character.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  const char* name = text.c_str();
  const char* nameEnd = SkipWord(name);
  line.name.assign(name, nameEnd);
  if (*nameEnd == '\0') {
    // A bare name such as -server is enough in lib's own jvm.cfg, but lacks its type in the one
    // from the architecture directory.
    if (fromLibDirectory) {
      line.vmType = VM_KNOWN;
    } else {
      line.warning = VmLineWarning::kMissingType;
      line.rejected = true;
    }
    return line;
  }
  const char* keyword = SkipBlanks(nameEnd);
  // A blank after the name promises a type, so "-server " is rejected in either file.
  if (*keyword == '\0') {
    line.warning = VmLineWarning::kMissingType;
    line.rejected = true;
    return line;
  }
  ReadKind(keyword, &line);
  return line;
}

// An empty name, as a blank line in lib's jvm.cfg gives, has no first character to skip; stepping
// past it would leave the string.
const char* VmTypeOf(const VmTableEntry& entry) {
  return entry.name[0] == '\0' ? entry.name : entry.name + 1;
}

VmTable::~VmTable() { ReleaseVmTable(this); }

int LoadVmTable(const std::string& runtimeHome, VmTable* table, const LaunchHost& host) {
  int64_t start = ReadTimerTicks();
  const HostSystem& conventions = host.system;
  std::string lib = JoinHostPath(conventions, runtimeHome, "lib");
  const char* arch = conventions.vmTableArchDirectory;
  std::string fileName =
      arch != nullptr ? JoinHostPath(conventions, JoinHostPath(conventions, lib, arch), "jvm.cfg")
                      : "";
  bool fromLibDirectory = false;
  if (arch == nullptr || !PathFoundWithinLimit(fileName)) {
    fileName = JoinHostPath(conventions, lib, "jvm.cfg");
    fromLibDirectory = true;
  }
  ScopedFile file(FitsPathBuffer(fileName) ? std::fopen(NativeFilePath(fileName).c_str(), "r")
                                           : nullptr);
  // Only a file that does not open, or whose path is too long to try, brings in the defaults. One
  // without a usable line adds nothing, and selection needs an entry 0, so callers must look at
  // the count.
  if (!file.valid()) return AddDefaultVms(host, runtimeHome, table);
  char piece[kLineBufferSize];
  int lineNumber = 0;
  while (std::fgets(piece, sizeof piece, file.get()) != nullptr) {
    ++lineNumber;
    ApplyLine(host.debug, table, ParseVmTableLine(piece, fromLibDirectory), lineNumber, fileName);
  }
  file.Close();
  TraceLine(host.debug, stdout, "%ld micro seconds to parse jvm.cfg\n",
            ElapsedMicros(start, ReadTimerTicks()));
  return table->count;
}

void ReleaseVmTable(VmTable* table) {
  for (int i = 0; i < table->count; ++i) {
    std::free(table->entries[i].name);
    std::free(table->entries[i].alias);
    std::free(table->entries[i].server_class);
  }
  std::free(table->entries);
  // Reset so that a second release, such as the destructor's after an explicit call, finds nothing
  // to free.
  table->entries = nullptr;
  table->count = 0;
  table->capacity = 0;
}
