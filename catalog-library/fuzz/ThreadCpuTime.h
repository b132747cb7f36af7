// The processor time the calling thread has used. The fuzz targets that bound how long one input may
// take measure this rather than the wall clock: on a loaded machine (several niced fuzzers, a build
// beside them) a 2 ms parse can wait 200 ms for a processor, and only the time the parse itself uses
// says whether the input is slow.
#pragma once

#include <chrono>
#include <ctime>

namespace quor::fuzz {

inline std::chrono::nanoseconds threadCpuTime() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace quor::fuzz
