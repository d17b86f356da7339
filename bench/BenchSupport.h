#pragma once

// Helpers shared by the window benchmarks: a marketplace in a process of its own (so that its
// work is not counted as the program's), machine load, and CPU time.
#include "tools/sample-marketplace/SampleMarketplace.h"

#include <QByteArray>

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

// The CPU time this process has used so far, all threads, in seconds.
inline double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The CPU time the calling thread has used so far, in seconds.
inline double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A sample marketplace of 10,000 offers (20 feeds of 10 pages of 50) served by a child process.
// Call before any thread is started; the child ends with this object.
class MarketplaceProcess
{
public:
    static constexpr int Feeds = 20;
    static constexpr int PagesPerFeed = 10;
    static constexpr int OffersPerPage = 50;

    MarketplaceProcess()
    {
        int portPipe[2];
        int lifePipe[2];
        if (pipe(portPipe) != 0 || pipe(lifePipe) != 0)
            return;
        m_child = fork();
        if (m_child == 0) {
            close(portPipe[0]);
            close(lifePipe[1]);
            MarketplaceOptions options;
            options.feeds = Feeds;
            options.pagesPerFeed = PagesPerFeed;
            options.offersPerPage = OffersPerPage;
            SampleMarketplace market(options);
            const quint16 port = market.start() ? market.port() : 0;
            const int offers = market.offerCount();
            if (write(portPipe[1], &port, sizeof port) != sizeof port ||
                write(portPipe[1], &offers, sizeof offers) != sizeof offers)
                std::_Exit(1);
            char byte;
            while (read(lifePipe[0], &byte, 1) > 0) {
            }
            market.stop();
            std::_Exit(0);
        }
        close(portPipe[1]);
        close(lifePipe[0]);
        m_life = lifePipe[1];
        quint16 port = 0;
        if (read(portPipe[0], &port, sizeof port) == sizeof port && port != 0 &&
            read(portPipe[0], &m_offers, sizeof m_offers) == sizeof m_offers)
            m_indexUrl = "http://127.0.0.1:" + QByteArray::number(port) + "/";
        close(portPipe[0]);
    }
    ~MarketplaceProcess()
    {
        if (m_life >= 0)
            close(m_life);
        if (m_child > 0)
            waitpid(m_child, nullptr, 0);
    }
    MarketplaceProcess(const MarketplaceProcess &) = delete;
    MarketplaceProcess &operator=(const MarketplaceProcess &) = delete;

    bool started() const { return !m_indexUrl.isEmpty(); }
    QByteArray indexUrl() const { return m_indexUrl; }
    int offerCount() const { return m_offers; }

private:
    pid_t m_child = -1;
    int m_life = -1;
    int m_offers = 0;
    QByteArray m_indexUrl;
};

// One busy process per core, at normal priority, for as long as the object lives.
class MachineLoad
{
public:
    MachineLoad()
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                volatile unsigned long spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (child > 0)
                m_children.push_back(child);
        }
    }
    ~MachineLoad()
    {
        for (const pid_t child : m_children)
            kill(child, SIGKILL);
        for (const pid_t child : m_children)
            waitpid(child, nullptr, 0);
    }
    MachineLoad(const MachineLoad &) = delete;
    MachineLoad &operator=(const MachineLoad &) = delete;

    int processes() const { return int(m_children.size()); }

private:
    std::vector<pid_t> m_children;
};
