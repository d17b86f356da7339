/*
 * Runs the sample marketplace as a process of its own. It reads option/value pairs, starts the
 * server and prints its address, then waits for SIGINT or SIGTERM. After that it stops the server
 * and reports how many distinct item pages were read and the most connections open at once.
 */
#include "tools/sample-marketplace/SampleMarketplace.h"

#include <QSet>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int usage(const char *program)
{
    std::fprintf(stderr,
                 "usage: %s [--port N] [--feeds N] [--pages N] [--offers N] [--delay MS] [--jitter MS]\n",
                 program);
    // Status 2 means bad usage, while status 1 below means the port could not be bound.
    return 2;
}

bool readNumber(const char *text, int low, int high, int &number)
{
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Empty text, trailing characters such as "12x" and out-of-range values are refused. An
    // overflow clamps to LONG_MAX, which is above every limit used here, so it is refused too.
    if (end == text || *end != '\0' || value < low || value > high)
        return false;
    number = int(value);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    MarketplaceOptions options;
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        // Every option takes a value, so a name left without one is a usage error. An unknown name
        // leaves ok false.
        if (i + 1 >= argc)
            return usage(argv[0]);
        const char *name = argv[i];
        const char *value = argv[++i];
        bool ok = false;
        if (std::strcmp(name, "--port") == 0)
            ok = readNumber(value, 0, 65535, port);
        else if (std::strcmp(name, "--feeds") == 0)
            ok = readNumber(value, 0, 100, options.feeds);
        else if (std::strcmp(name, "--pages") == 0)
            ok = readNumber(value, 1, 1000, options.pagesPerFeed);
        else if (std::strcmp(name, "--offers") == 0)
            ok = readNumber(value, 0, 1000, options.offersPerPage);
        else if (std::strcmp(name, "--delay") == 0)
            ok = readNumber(value, 0, 60000, options.delayMs);
        else if (std::strcmp(name, "--jitter") == 0)
            ok = readNumber(value, 0, 60000, options.jitterMs);
        if (!ok)
            return usage(argv[0]);
    }
    // The port is read as an int, and its range check of 0 to 65535 makes this cast lossless.
    options.port = quint16(port);

    // The signals are taken by sigwait below; blocked before the server's threads exist so that
    // none of them receives one.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    // Threads created later inherit this mask from the main thread.
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    SampleMarketplace marketplace(options);
    if (!marketplace.start()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("listening on %s\n", marketplace.indexUrl().constData());
    std::fflush(stdout);

    int received = 0;
    // Blocks until one of the two signals arrives.
    sigwait(&endSignals, &received);
    marketplace.stop();
    // For the demo's report: a crawl reads the item page of every offer it collects.
    QSet<QByteArray> itemPages;
    for (const QByteArray &target : marketplace.requestLog()) {
        // A page requested more than once is counted once by the set.
        if (target.startsWith("/item/"))
            itemPages.insert(target);
    }
    std::printf("read: %lld of %d offers\n", qlonglong(itemPages.size()), marketplace.offerCount());
    std::printf("most connections open at once: %d\n", marketplace.mostConnectionsAtOnce());
    return 0;
}
