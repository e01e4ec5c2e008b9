#pragma once

#include <string>

namespace keyloom::testing {

// CPU time of Linux processes, read by a Windows program under Wine through drive
// Z:. Wine opens files inside wineserver, so /proc/self would be the server's: the
// processes are named by their Linux ids, which the calling script passes on.

// CPU time of a process in nanoseconds, the whole process and its main thread
// apart; -1 where unreadable. Threads that ended before a reading are not counted.
struct ProcessCpu {
    long long allThreads = -1;
    long long mainThread = -1;
};

// A process and the prefix's wineserver, which does most of the messaging work
// under Wine (and serves every process of the prefix).
struct CpuReading {
    ProcessCpu process;
    long long server = -1;
};

struct LinuxIds {
    long process = 0;
    long server = 0;

    CpuReading Read() const;
};

// Reads "PROCESS_ID WINESERVER_ID" from standard input; false when it is not there.
bool ReadLinuxIds(LinuxIds& ids);

// Prints "NAME nanoseconds" between two readings, -1 when either is unreadable.
void PrintCpu(const char* name, long long before, long long after);
// Prints cpu_ns (all threads), ui_cpu_ns (the main thread) and server_cpu_ns.
void PrintCpuBetween(const CpuReading& before, const CpuReading& after);

}  // namespace keyloom::testing
