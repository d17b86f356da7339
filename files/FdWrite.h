#pragma once

#include <QByteArrayList>

class CancelToken;

// All of `chunks` on the open descriptor `fd`, from where it stands, or false with errno telling
// why not. A non-blocking descriptor that takes nothing for now is waited on; a cancel ends the
// wait (ECANCELED), and without a token a stalled reader holds the write as it would hold cp.
bool writeAll(int fd, const QByteArrayList &chunks, const CancelToken *cancel = nullptr);
