// Work shared among threads in pieces whose results do not depend on which
// thread made them or when.
#pragma once

#include <cstddef>
#include <functional>

namespace tvx {

// work(k) for k = 0 .. count - 1, each once, on at most `threads` threads
// (cut to the processors the other work leaves free), pieces taken in turn
// as threads come free. When pieces throw, the exception of the lowest k
// among them is thrown again here once the threads are done. work may run
// on several threads at once: it must write only what piece k owns.
void parallel_for(std::size_t count, int threads, const std::function<void(std::size_t)>& work);

// The same, work(k, slot) told the slot of the thread that runs it, below
// `threads`: what slot s owns (a work space, say) is used by one piece at a
// time.
void parallel_for(std::size_t count, int threads, const std::function<void(std::size_t, int)>& work);

}  // namespace tvx
