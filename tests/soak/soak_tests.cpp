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

// Measured under Wine over 30 cycles: 0 KiB for every path but one, the
// whole run, which grew once by 64 KiB, one step of the heap's commit. 256
// KiB leaves room for a few such steps and still catches a leak of a few KiB
// a cycle; the C++ runtime's exception reserve that zorvik.dll left behind
// on every free (about 73 KiB) was caught this way.
constexpr long long kPrivateBoundKiB = 256;

struct SoakCase {
    const char* path;
    std::vector<Kind> takes;  // kinds every cycle takes at least one of
    long long privateBoundKiB;
};

const SoakCase kCases[] = {
    {"saver_window", {Kind::Kernel, Kind::User, Kind::RegKey, Kind::Thread}, kPrivateBoundKiB},
    // A preview reads no settings: those belong to the full-screen saver.
    {"preview_plain", {Kind::Kernel, Kind::User, Kind::Thread}, kPrivateBoundKiB},
    {"preview_monitor", {Kind::Kernel, Kind::Gdi, Kind::User, Kind::Thread}, kPrivateBoundKiB},
    {"sheet_cancel", {Kind::Kernel, Kind::Gdi, Kind::User, Kind::RegKey}, kPrivateBoundKiB},
    {"sheet_change_ok", {Kind::Kernel, Kind::Gdi, Kind::User, Kind::RegKey}, kPrivateBoundKiB},
    // Linked in, the About box takes nothing through the counted calls.
    {"about", {}, kPrivateBoundKiB},
    {"monitor_paint", {Kind::Gdi}, kPrivateBoundKiB},
    {"password_check", {Kind::Module}, kPrivateBoundKiB},
    {"library_load", {Kind::Module}, kPrivateBoundKiB},
    {"scr_run", {Kind::Kernel, Kind::Gdi, Kind::User, Kind::RegKey, Kind::Thread}, kPrivateBoundKiB},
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
