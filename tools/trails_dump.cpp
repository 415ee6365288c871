// Prints the 25 heads after the effect's seeding and N simulation passes,
// one line per head: k px py pz vx vy vz. No window, no GL.
#include "effect/trail_sim.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    char* end = nullptr;
    const long passes = argc == 2 ? std::strtol(argv[1], &end, 10) : -1;
    if (argc != 2 || *end != '\0' || passes < 0) {
        std::fprintf(stderr, "usage: trails-dump N   (N >= 0 simulation passes)\n");
        return 2;
    }
    TrailHeads heads;
    TrailRandom random;
    SeedHeads(heads, random);
    for (long i = 0; i < passes; ++i)
        SimulationPass(heads);
    for (int k = 0; k < kHeadCount; ++k) {
        std::printf("%d %.9g %.9g %.9g %.9g %.9g %.9g\n", k, heads.posX[k], heads.posY[k], heads.posZ[k],
                    heads.velX[k], heads.velY[k], heads.velZ[k]);
    }
    return 0;
}
