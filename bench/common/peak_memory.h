// The benchmark process's peak resident memory so far, for the peak_MB counter each benchmark
// reports beside its time.
#pragma once

#include <sys/resource.h>

namespace bench {

inline double peakMemory_MB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

}  // namespace bench
