#pragma once

// The process's memory as the kernel and the allocator see it, for the memory benchmarks.
#include <QByteArray>
#include <QFile>

#include <malloc.h>

// A field of /proc/self/status in MB.
inline double statusMb(const char *field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field)) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// The resident size in MB; -1 where it cannot be read.
inline double residentMb()
{
    return statusMb("VmRSS:");
}

// Sets the peak resident size back to the present one.
inline void resetPeak()
{
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// The resident size in MB before `work` runs and at its peak while it runs.
struct ResidentUse
{
    double before = 0;
    double peak = 0;
};
template <typename Work> ResidentUse residentUseOf(Work &&work)
{
    ResidentUse use;
    use.before = residentMb();
    resetPeak();
    work();
    use.peak = statusMb("VmHWM:");
    return use;
}

// Bytes the allocator has handed out and not had back.
inline double allocatedBytes()
{
    return double(mallinfo2().uordblks);
}
