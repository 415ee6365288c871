// Live-object counting for the soak runs. The system's own counters answer 0
// under Wine, so this program counts for itself: it rewrites the import
// address table of its own module, through which the statically linked
// framework reaches the system, and wraps each creation and release call.
#pragma once

#include <windows.h>

#include <array>
#include <string>

enum class Kind { Kernel, Gdi, User, RegKey, Module, Thread };
constexpr int kKindCount = 6;
// "kernel", "gdi", "user", "regkey", "module", "thread".
const char* KindName(Kind kind);

struct ObjectCounts {
    std::array<long, kKindCount> live{};   // objects taken and not yet released
    std::array<long, kKindCount> taken{};  // objects taken since counting began
    long& Live(Kind kind) { return live[static_cast<int>(kind)]; }
    long& Taken(Kind kind) { return taken[static_cast<int>(kind)]; }
};

// What happened between two readings: the growth of the live objects and
// the number taken, per kind.
struct CountChange {
    std::array<long, kKindCount> growth{};
    std::array<long, kKindCount> taken{};
};
CountChange Difference(const ObjectCounts& before, const ObjectCounts& after);

// Wraps this program's imports of the counted calls (and GetCommandLineA).
// Answers the number of import slots rewritten; 0 when nothing was found.
int InstallCounting();
// The current counts. Windows and menus that went with their owners and
// threads that ended are dropped first.
ObjectCounts ReadCounts();
// Creates and releases one object of each kind through the module's own
// imports and checks that the counts moved both ways. An empty answer when
// they did; else what did not move.
std::string CountingSelfTest();

// What GetCommandLineA answers from now on; null for the process's own line.
void OverrideCommandLine(const char* line);

// The system's own counters; 0 where the system does not keep them (Wine).
struct SystemCounts {
    long gdi = 0;
    long user = 0;
    long handles = 0;
};
SystemCounts ReadSystemCounts();

// The process's private bytes: the system's figure where it answers one,
// else (under Wine, which answers 0) the committed private memory that the
// process's address space shows.
unsigned long long PrivateBytes();
