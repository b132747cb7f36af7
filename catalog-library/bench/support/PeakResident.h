#pragma once

// The process's peak resident size, which a benchmark brings back to the present resident size before
// the work it measures: a peak left by making the catalog, or by an earlier benchmark of the same
// program, would otherwise hide the growth of the work itself (getrusage's peak never goes down). The
// heap's free pages are handed back first, or the work would grow into them unseen.

#include <cstdint>
#include <fstream>
#include <string>

#include <malloc.h>

namespace quor::bench {

// The peak resident set ("VmHWM:" of /proc/self/status) in bytes; 0 when it cannot be read.
inline std::int64_t peakResidentBytes() {
    std::ifstream file("/proc/self/status");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    }
    return 0;
}

// Brings the peak resident set back to the present one (Linux 4.0 and later).
inline void resetPeakResident() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace quor::bench
