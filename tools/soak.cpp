// Runs each path of the framework many times in one process and prints, per
// path, the growth of the live objects of each kind and of the private
// bytes, one figure per line, "name: value unit". Usage:
//   soak.exe [cycles] [path...]     (1000 cycles and every path by default)
// Ends with 1 when the counting cannot be trusted or a path failed, with 2
// on a bad argument. A console program: its output reaches the terminal
// under Wine.
#include "tools/soak_paths.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultCycles = 1000;
constexpr int kWarmUps = 3;

}  // namespace

int main(int argc, char** argv)
{
    int cycles = kDefaultCycles;
    if (argc > 1) {
        char* end = nullptr;
        const long value = std::strtol(argv[1], &end, 10);
        if (*argv[1] == '\0' || *end != '\0' || value < 1 || value > 1000000) {
            std::fprintf(stderr, "soak: the cycles must be a number from 1 to 1000000, not \"%s\"\n", argv[1]);
            return 2;
        }
        cycles = static_cast<int>(value);
    }
    std::vector<std::string> paths(argv + (argc > 2 ? 2 : argc), argv + argc);
    if (paths.empty())
        paths = SoakPathNames();

    if (const std::string problem = PrepareSoak(); !problem.empty()) {
        std::fprintf(stderr, "soak: %s\n", problem.c_str());
        return 1;
    }
    int code = 0;
    for (const std::string& path : paths) {
        const PathFigures figures = RunSoakPath(path, kWarmUps, cycles);
        for (const std::string& line : FigureLines(figures))
            std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        if (!figures.failure.empty()) {
            std::fprintf(stderr, "soak: %s: %s\n", path.c_str(), figures.failure.c_str());
            code = 1;
        }
    }
    return code;
}
