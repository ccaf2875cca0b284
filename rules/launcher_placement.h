// Where the launcher runs on the machine: its priority class (ProcessPriority) and the
// processors it may use (CpuAffinity), set on its process at creation and on its job for
// every process it starts. Pure decisions; the Windows calls are in launcher_process.cpp
// and process_containment.cpp.
#ifndef ZANDREL_RULES_LAUNCHER_PLACEMENT_H_
#define ZANDREL_RULES_LAUNCHER_PLACEMENT_H_

#include <cstdint>
#include <string>

// The priority classes as Windows numbers them; realtime is never given.
constexpr uint32_t kIdlePriorityClass = 0x40;
constexpr uint32_t kBelowNormalPriorityClass = 0x4000;
constexpr uint32_t kNormalPriorityClass = 0x20;
constexpr uint32_t kAboveNormalPriorityClass = 0x8000;
constexpr uint32_t kHighPriorityClass = 0x80;

// The class |word| names (idle, below_normal, normal, above_normal, high; blanks around
// and case do not matter), or 0 when it names none (realtime among them).
uint32_t PriorityClassOf(const std::string& word);

struct AffinityDecision {
  uint64_t mask = 0;     // 0: as without the value, every processor
  bool refused = false;  // bits beyond the machine's processors: not applied
};

// CpuAffinity |requested| (0: not set) on a machine whose processors are |systemMask|.
AffinityDecision DecideAffinity(uint64_t requested, uint64_t systemMask);

// What the run hands every launcher start: 0 for either keeps the system's choice.
struct LauncherPlacement {
  uint32_t priorityClass = 0;
  uint64_t affinityMask = 0;
};

#endif  // ZANDREL_RULES_LAUNCHER_PLACEMENT_H_
