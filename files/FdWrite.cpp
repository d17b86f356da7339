#include "files/FdWrite.h"

#include "core/CancelToken.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace {

bool cancelled(const CancelToken *cancel)
{
    if (!cancel || !cancel->isCancelled())
        return false;
    errno = ECANCELED;
    return true;
}

// A non-blocking descriptor that takes nothing now (a FIFO whose reader has stopped reading):
// waits until it takes more, in short slices so that a cancel ends the wait.
bool waitUntilWritable(int fd, const CancelToken *cancel)
{
    pollfd ready{fd, POLLOUT, 0};
    while (!cancelled(cancel)) {
        const int count = poll(&ready, 1, 100);
        if (count > 0 || (count < 0 && errno != EINTR))
            return count > 0;
    }
    return false;
}

} // namespace

bool writeAll(int fd, const QByteArrayList &chunks, const CancelToken *cancel)
{
    for (const QByteArray &chunk : chunks) {
        if (cancelled(cancel))
            return false;
        for (qsizetype written = 0; written < chunk.size();) {
            const ssize_t count = write(fd, chunk.constData() + written, size_t(chunk.size() - written));
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!waitUntilWritable(fd, cancel))
                    return false;
                continue;
            }
            if (count <= 0) {
                if (count == 0)
                    errno = EIO;
                return false;
            }
            written += count;
        }
    }
    return true;
}
