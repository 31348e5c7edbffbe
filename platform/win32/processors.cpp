#include "processors.hpp"

#include <windows.h>

#include <bit>
#include <cstdint>

namespace tvx {

// The processors of the process's affinity mask. A process whose threads
// run in several processor groups has no mask of one group: then every
// active processor of every group.
int processors()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0)
        return std::popcount(static_cast<std::uint64_t>(process));
    const DWORD all = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return all > 0 ? static_cast<int>(all) : 1;
}

// Windows keeps no cheap count of the threads ready to run: its idle times
// advance by whole clock ticks (15.6 ms) and would need two readings that
// far apart, an average as late as the load averages; the processor queue
// length is a performance counter of the same kind; and walking the state
// of every thread of the system costs more than the work to be shared.
int running_elsewhere() { return -1; }

}  // namespace tvx
