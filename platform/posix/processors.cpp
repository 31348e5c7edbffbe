#include "processors.hpp"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace tvx {

int processors()
{
    int n = 1;
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) n = std::max(1, CPU_COUNT(&set));
#endif
    return n;
}

// The kernel's count in /proc/loadavg, the largest of a few readings, since
// a build's compilers come and go.
int running_elsewhere()
{
    int most = -1;
#if defined(__linux__)
    for (int k = 0; k < 3; ++k) {
        if (k > 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
        std::FILE* f = std::fopen("/proc/loadavg", "r");
        if (!f) break;
        double average[3];
        int running = 0;
        int tasks = 0;
        const int read = std::fscanf(f, "%lf %lf %lf %d/%d", &average[0], &average[1], &average[2], &running, &tasks);
        std::fclose(f);
        if (read == 5) most = std::max(most, running - 1);
    }
#endif
    return most;
}

}  // namespace tvx
