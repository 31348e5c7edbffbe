#include "processors.hpp"

#if defined(__linux__)
#include <dirent.h>
#include <sched.h>
#endif

#if defined(_OPENMP)
#include <omp.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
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
#if defined(_OPENMP)
    // A threading runtime told to bind its threads (OMP_PROC_BIND,
    // OMP_PLACES) has bound this one to the first place before main, which
    // leaves the affinity one processor: its own count is that of every
    // place.
    if (omp_get_proc_bind() != omp_proc_bind_false) n = std::max(1, omp_get_num_procs());
#endif
    return n;
}

#if defined(__linux__)
namespace {

// This process's threads that are running or about to run, the caller
// among them: the threads of a parallel region just ended still spin a
// while before they sleep, and are no other work.
int running_here()
{
    int n = 0;
    DIR* d = opendir("/proc/self/task");
    if (!d) return 1;
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string name = std::string("/proc/self/task/") + e->d_name + "/stat";
        std::FILE* f = std::fopen(name.c_str(), "r");
        if (!f) continue;
        char text[512];
        const std::size_t got = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        text[got] = '\0';
        // The state follows the name, which is in parentheses and may hold any.
        const char* close = std::strrchr(text, ')');
        if (close && close[1] == ' ' && close[2] == 'R') ++n;
    }
    closedir(d);
    return std::max(n, 1);
}

}  // namespace
#endif

// The kernel's count in /proc/loadavg less this process's own, the largest
// of a few readings, since a build's compilers come and go.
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
        if (read == 5) most = std::max(most, std::max(0, running - running_here()));
    }
#endif
    return most;
}

}  // namespace tvx
