#pragma once

#include <QByteArray>
#include <QString>

// Writes `bytes` to a temporary file beside `path` and renames it over `path` only once
// everything is on disk, so that a failure leaves any earlier file as it was. On failure
// returns false with the reason in `reason`; nothing new is left behind.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString &reason);
