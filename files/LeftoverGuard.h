#pragma once

#include <QByteArray>

// Holds the name of a temporary file for its scope: once installSignalHandlers() has run, a
// SIGINT, SIGTERM or SIGHUP that ends the program meanwhile removes the file first, so no
// half-written temporary outlives an interrupted run.
class LeftoverGuard
{
public:
    explicit LeftoverGuard(const QByteArray &name);
    ~LeftoverGuard();
    LeftoverGuard(const LeftoverGuard &) = delete;
    LeftoverGuard &operator=(const LeftoverGuard &) = delete;

    // Once, from main() before any thread starts: the handlers are the process's, not a
    // writer's. Signals the program handles or ignores itself are left to it.
    static void installSignalHandlers();

    // Removes every guarded file now, for a program about to end without unwinding (_Exit).
    // Async-signal-safe: no locks, no allocation.
    static void removeAll();

private:
    int m_slot = -1; // -1 when every slot was taken: the file is then not guarded
};
