// Memory kept back while a run lasts. When an allocation fails, the reserve
// is given back and the allocation tried again, so that no allocation fails
// where its failure cannot be reported (a destructor, a library's cleanup);
// the run then ends at its next step (check_memory) with the failure "out of
// memory". An allocation that fails once the reserve is given back throws
// std::bad_alloc as usual, and frees what it unwinds.
#pragma once

#include <cstddef>

namespace tvx {

class MemoryReserve {
public:
    explicit MemoryReserve(std::size_t bytes);
    ~MemoryReserve();
    MemoryReserve(const MemoryReserve&) = delete;
    MemoryReserve& operator=(const MemoryReserve&) = delete;
};

// True once the reserve of the run has been given back.
bool memory_short();

// Throw the failure "out of memory" once the reserve has been given back.
void check_memory();

}  // namespace tvx
