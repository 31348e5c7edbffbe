// The processors a run may share its work among, and how busy the machine is.
#pragma once

namespace tvx {

// The processors this process may run on: the system's count of its
// affinity. At least 1.
int processors();

// The tasks the system is running or about to run besides the caller, as it
// counts them right now; -1 where the system keeps no such count.
int running_elsewhere();

}  // namespace tvx
