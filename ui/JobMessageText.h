#pragma once

#include "core/JobMessage.h"

#include <QByteArray>

// The window's words (GBK) for what a job tells it: its status label, its last box and why a
// page could not be read.
namespace JobMessageText {
QByteArray ofStatus(const JobStatus &status);
QByteArray of(const JobMessage &message);
QByteArray ofFailure(const PageFailure &failure);
} // namespace JobMessageText
