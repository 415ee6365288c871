// The paths that the soak runs many times in one process, each through the
// framework's real code, with the live objects and the private bytes read
// before and after. Shared by tools/soak and the soak test.
#pragma once

#include "tools/soak_counting.h"

#include <string>
#include <vector>

struct PathFigures {
    std::string path;
    CountChange objects;           // growth and objects taken, per kind
    long long privateGrowthKiB = 0;
    bool systemCounted = false;    // the system's counters answered
    SystemCounts systemGrowth;
    int cyclesRun = 0;
    std::string failure;           // empty when every cycle did what it should
};

// The names of the paths in the order they run.
const std::vector<std::string>& SoakPathNames();

// Installs the counting, checks that it counts and makes what every path
// needs. An empty answer on success, else what went wrong.
std::string PrepareSoak();

// Runs `path` `warmUps` times, reads the counts, runs it `cycles` times, waits
// (with a cap) for its threads to end and reads them again.
PathFigures RunSoakPath(const std::string& path, int warmUps, int cycles);

// The figure lines of one path, "name: value unit" each.
std::vector<std::string> FigureLines(const PathFigures& figures);
