#include "files/LeftoverGuard.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace {

// Fixed storage, so that the signal handler reads the names without locks or allocation.
struct Slot
{
    std::atomic<bool> taken{false};
    std::atomic<bool> named{false};
    char name[PATH_MAX];
};

Slot g_slots[8];

void removeLeftovers(int signal)
{
    LeftoverGuard::removeAll();
    // SA_RESETHAND gave the signal its default action back: raised again, it ends the
    // program as it would have without this handler, once the handler returns.
    raise(signal);
}

} // namespace

// Only where the signal would end the program as it stands.
void LeftoverGuard::installSignalHandlers()
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current
        {
        };
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO))
            continue;
        struct sigaction action
        {
        };
        action.sa_handler = removeLeftovers;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

LeftoverGuard::LeftoverGuard(const QByteArray &name)
{
    if (name.size() >= PATH_MAX)
        return;
    for (int slot = 0; slot < int(std::size(g_slots)); ++slot) {
        bool free = false;
        if (g_slots[slot].taken.compare_exchange_strong(free, true, std::memory_order_acquire)) {
            std::memcpy(g_slots[slot].name, name.constData(), size_t(name.size()) + 1);
            g_slots[slot].named.store(true, std::memory_order_release);
            m_slot = slot;
            return;
        }
    }
}

void LeftoverGuard::removeAll()
{
    const int savedErrno = errno;
    for (Slot &slot : g_slots) {
        if (slot.named.load(std::memory_order_acquire))
            unlink(slot.name);
    }
    errno = savedErrno;
}

LeftoverGuard::~LeftoverGuard()
{
    if (m_slot < 0)
        return;
    g_slots[m_slot].named.store(false, std::memory_order_release);
    g_slots[m_slot].taken.store(false, std::memory_order_release);
}
