#pragma once

#include "collect/CollectJob.h"

#include <QString>

// Why something failed, in the user's language, in the words the window uses.
namespace Reasons {
QString ofFetch(const PageFailure &failure);
// The writer's reason (its words are the window's, in Chinese).
QString ofWriter(const QString &writerReason);
// A failed write on standard output.
QString ofErrno(int error);
} // namespace Reasons
