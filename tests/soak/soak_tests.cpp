// Every path of the soak for a short count in this one process: no counted
// kind may grow, each path must take the kinds it is known to take (so the
// counting reaches it), and the private bytes stay within the bound measured
// for the path.
#include "tools/soak_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWarmUps = 3;
constexpr int kCycles = 30;

// Measured under Wine over 30 cycles: 0 KiB for every path but two; the
// whole run grew once by 64 KiB, one step of the heap's commit. 256 KiB
// leaves room for a few such steps and still catches a leak of a few KiB a
// cycle. Loading and freeing zorvik.dll grows by about 73 KiB a cycle (2176
// KiB over 30) with no counted object left: the growth comes with the
// module's own start-up (a load without its entry grows 0, and so do its
// entry's start and close repeated on a loaded module), so its bound is
// that growth plus the same margin.
constexpr long long kHeapStepsKiB = 256;
constexpr long long kLibraryLoadKiB = 30 * 80 + kHeapStepsKiB;

struct SoakCase {
    const char* path;
    std::vector<Kind> takes;  // kinds every cycle takes at least one of
    long long privateBoundKiB;
};

const SoakCase kCases[] = {
    {"saver_window", {Kind::Kernel, Kind::User, Kind::RegKey, Kind::Thread}, kHeapStepsKiB},
    {"preview_plain", {Kind::Kernel, Kind::User, Kind::RegKey, Kind::Thread}, kHeapStepsKiB},
    {"preview_monitor", {Kind::Kernel, Kind::Gdi, Kind::User, Kind::RegKey, Kind::Thread}, kHeapStepsKiB},
    {"sheet_cancel", {Kind::Kernel, Kind::Gdi, Kind::User, Kind::RegKey}, kHeapStepsKiB},
    {"sheet_change_ok", {Kind::Kernel, Kind::Gdi, Kind::User, Kind::RegKey}, kHeapStepsKiB},
    // Linked in, the About box takes nothing through the counted calls.
    {"about", {}, kHeapStepsKiB},
    {"monitor_paint", {Kind::Gdi}, kHeapStepsKiB},
    {"password_check", {Kind::Module}, kHeapStepsKiB},
    {"library_load", {Kind::Module}, kLibraryLoadKiB},
    {"scr_run", {Kind::Kernel, Kind::Gdi, Kind::User, Kind::RegKey, Kind::Thread}, kHeapStepsKiB},
};

TEST(Soak, EveryPathReleasesWhatItTakes)
{
    ASSERT_EQ(PrepareSoak(), "");
    std::vector<std::string> covered;
    for (const SoakCase& soak : kCases)
        covered.push_back(soak.path);
    ASSERT_EQ(covered, SoakPathNames()) << "the table names every path in the order they run";

    for (const SoakCase& soak : kCases) {
        SCOPED_TRACE(soak.path);
        const PathFigures figures = RunSoakPath(soak.path, kWarmUps, kCycles);
        for (const std::string& line : FigureLines(figures))
            std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        EXPECT_EQ(figures.failure, "");
        EXPECT_EQ(figures.cyclesRun, kCycles);
        for (int k = 0; k < kKindCount; ++k)
            EXPECT_EQ(figures.objects.growth[k], 0) << KindName(static_cast<Kind>(k)) << " objects grew";
        for (Kind kind : soak.takes)
            EXPECT_GE(figures.objects.taken[static_cast<int>(kind)], kCycles)
                << "no " << KindName(kind) << " object was counted on the way";
        EXPECT_LE(figures.privateGrowthKiB, soak.privateBoundKiB);
        if (figures.systemCounted) {
            EXPECT_EQ(figures.systemGrowth.gdi, 0) << "the system's GDI count grew";
            EXPECT_EQ(figures.systemGrowth.user, 0) << "the system's USER count grew";
        }
    }
}

}  // namespace
