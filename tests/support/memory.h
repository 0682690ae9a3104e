// Test support: what this process holds in memory, for the leak checks of open-close and
// load-unload cycles (natively and under Wine).
#pragma once

#ifdef _WIN32
#include <windows.h>
// GetProcessMemoryInfo from kernel32 itself, without the separate psapi library.
#ifndef PSAPI_VERSION
#define PSAPI_VERSION 2
#endif
#include <psapi.h>
#else
#include <cstdlib>
#include <fstream>
#include <string>
#endif

namespace test_support {

// Resident memory of this process in bytes; 0 when the system does not say.
inline long residentBytes()
{
#ifdef _WIN32
    // Wine answers from the process's own /proc entry (a Windows path to /proc/self would name
    // the Wine server's).
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)
               ? long(counters.WorkingSetSize)
               : 0;
#else
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::atol(line.c_str() + 6) * 1024L;
    return 0;
#endif
}

} // namespace test_support
