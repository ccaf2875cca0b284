// The Java runtime's table of virtual machines (jvm.cfg) and the choice of the VM that
// the launcher loads. The launcher builds one table per run and hands it to the selection
// and to the usage text.
#ifndef ZANDREL_LAUNCHER_VM_VM_TABLE_H_
#define ZANDREL_LAUNCHER_VM_VM_TABLE_H_

#include <string>

#include "launcher/vm/host_system.h"

// Kinds of table entries, as jvm.cfg spells them (KNOWN, ALIASED_TO, ...).
enum VmKind {
  VM_KNOWN = 0,
  VM_ALIASED_TO = 1,
  VM_WARN = 2,
  VM_ERROR = 3,
  VM_IF_SERVER_CLASS = 4,
  VM_IGNORE = 5,
};

struct VmTableEntry {
  char* name;          // first word of the line, normally with its dash ("-server")
  int vmType;          // a VmKind
  char* alias;         // VM_ALIASED_TO only, else null
  char* server_class;  // VM_IF_SERVER_CLASS only, else null
};

// The table; entry 0 is the default VM. Empty (null, 0) until LoadVmTable. It owns its
// entries and their texts.
struct VmTable {
  VmTableEntry* entries = nullptr;
  int count = 0;
  int capacity = 0;

  VmTable() = default;
  VmTable(const VmTable&) = delete;
  VmTable& operator=(const VmTable&) = delete;
  ~VmTable();
};

// What one piece of jvm.cfg says. A piece is what one read of at most 279 bytes gives: a
// whole line with its line end, or part of a longer line.
enum class VmLineWarning { kNone, kMissingType, kMissingAlias, kMissingServerClass, kUnknownType };
struct VmTableLine {
  bool comment = false;        // starts with '#': nothing else applies
  bool noLeadingDash = false;  // warned, but read all the same
  VmLineWarning warning = VmLineWarning::kNone;
  bool rejected = false;  // adds no entry
  std::string name;
  int vmType = VM_KNOWN;
  std::string alias;  // the alias or the server-class VM word
};

// Pure reading of one piece. |fromLibDirectory| is true for lib\jvm.cfg, where a name
// alone means KNOWN. Only a real line end (LF, with a CR before it) is removed.
VmTableLine ParseVmTableLine(const char* piece, bool fromLibDirectory);

// The VM type of an entry: its name without the first character ("" for an empty name).
const char* VmTypeOf(const VmTableEntry& entry);

// Reads runtimeHome\lib\i386\jvm.cfg, else runtimeHome\lib\jvm.cfg, into |table|,
// printing a warning per faulty line to standard error. Without either file, adds the
// VMs among client, server and classic whose bin\<type>\jvm.dll exists. Returns the count.
// Paths and trace follow |host|.
int LoadVmTable(const std::string& runtimeHome, VmTable* table, const LaunchHost& host);

// Frees the entries and every text of them; the table is empty afterwards.
void ReleaseVmTable(VmTable* table);

#endif  // ZANDREL_LAUNCHER_VM_VM_TABLE_H_
