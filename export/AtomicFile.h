#pragma once

#include <QByteArray>
#include <QString>

// Writes `bytes` to a temporary file beside `path` and renames it over `path` only once
// everything is on disk, so that a failure leaves any earlier file as it was. On failure
// returns false with the reason in `reason`; nothing new is left behind.
// In a folder where no new file may be made, an existing file that may be written is emptied
// and rewritten in place instead: a write that fails there leaves the part written so far.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString &reason);
