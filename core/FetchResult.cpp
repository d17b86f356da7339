/*
 * Keeps the process-wide fetch limits behind one mutex, so any thread sets or reads them whole.
 */
#include "core/FetchResult.h"

#include <mutex>

namespace {

std::mutex g_limitsMutex;
FetchLimits g_limits; // guarded by g_limitsMutex

} // namespace

void setFetchLimits(const FetchLimits &limits)
{
    std::lock_guard lock(g_limitsMutex);
    g_limits = limits;
}

FetchLimits fetchLimits()
{
    std::lock_guard lock(g_limitsMutex);
    return g_limits;
}
