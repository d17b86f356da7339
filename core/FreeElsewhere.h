#pragma once

#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

// Frees `gone` on a pool thread, so that the thread letting go of a large structure (a table's
// rows, a log of a whole collection) does not spend time in proportion to its size. What it
// holds must be safe to free on any thread.
template <typename T> void freeElsewhere(T &&gone)
{
    using Held = std::decay_t<T>;
    auto held = std::make_shared<Held>(std::forward<T>(gone));
    QThreadPool::globalInstance()->start([held] { *held = Held(); });
}
