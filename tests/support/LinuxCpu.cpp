#include "LinuxCpu.h"

#include <windows.h>

#include <cstdio>

namespace keyloom::testing {

namespace {

std::string ProcPath(long pid)
{
    return "Z:\\proc\\" + std::to_string(pid);
}

// Nanoseconds a Linux task (or, without a task id, a process's main thread or a
// single-threaded process) has run, from its schedstat; -1 when unreadable.
long long RunNanoseconds(const std::string& procPath)
{
    FILE* stat = std::fopen((procPath + "\\schedstat").c_str(), "r");
    if (!stat)
        return -1;
    long long nanoseconds = -1;
    if (std::fscanf(stat, "%lld", &nanoseconds) != 1)
        nanoseconds = -1;
    std::fclose(stat);
    return nanoseconds;
}

ProcessCpu ReadProcessCpu(long pid)
{
    const std::string tasks = ProcPath(pid) + "\\task\\";
    ProcessCpu cpu;
    WIN32_FIND_DATAA entry;
    const HANDLE search = FindFirstFileA((tasks + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return cpu;
    cpu.allThreads = 0;
    do {
        if (entry.cFileName[0] == '.')
            continue;
        const long long task = RunNanoseconds(tasks + entry.cFileName);
        if (task < 0) {
            cpu.allThreads = -1;
            break;
        }
        cpu.allThreads += task;
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    cpu.mainThread = RunNanoseconds(tasks + std::to_string(pid));
    return cpu;
}

}  // namespace

CpuReading LinuxIds::Read() const
{
    return {ReadProcessCpu(process), RunNanoseconds(ProcPath(server))};
}

bool ReadLinuxIds(LinuxIds& ids)
{
    return std::scanf("%ld %ld", &ids.process, &ids.server) == 2 && ids.process > 0 && ids.server > 0;
}

void PrintCpu(const char* name, long long before, long long after)
{
    std::printf("%s %lld\n", name, before < 0 || after < 0 ? -1 : after - before);
}

void PrintCpuBetween(const CpuReading& before, const CpuReading& after)
{
    PrintCpu("cpu_ns", before.process.allThreads, after.process.allThreads);
    PrintCpu("ui_cpu_ns", before.process.mainThread, after.process.mainThread);
    PrintCpu("server_cpu_ns", before.server, after.server);
}

}  // namespace keyloom::testing
