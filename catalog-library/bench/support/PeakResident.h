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

// A line of /proc/self/status in bytes ("VmHWM:" the peak resident set, "RssFile:" the resident pages
// mapped from files); 0 when it cannot be read.
inline std::int64_t statusBytes(const std::string& key) {
    std::ifstream file("/proc/self/status");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size())) * 1024;
    }
    return 0;
}

// The peak resident set in bytes.
inline std::int64_t peakResidentBytes() {
    return statusBytes("VmHWM:");
}

// The resident pages mapped from files in bytes: the program's own code and read-only data, paged in
// on first use, the same for any catalog.
inline std::int64_t residentFileBytes() {
    return statusBytes("RssFile:");
}

// Brings the peak resident set back to the present one (Linux 4.0 and later).
inline void resetPeakResident() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace quor::bench
