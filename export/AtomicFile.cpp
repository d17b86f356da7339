#include "export/AtomicFile.h"

#include <QSaveFile>

namespace {

// A write cut short by a full disk reports only the bytes it wrote; the next one fails
// with the reason, so keep writing until all is written or a write fails.
bool writeAll(QSaveFile &file, const QByteArray &bytes)
{
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 count = file.write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

} // namespace

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString &reason)
{
    // An unfinished QSaveFile discards its temporary file when it goes out of scope. Where the
    // folder refuses the temporary file but the file itself may be written, it is rewritten in
    // place, as the user could do with any editor.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || !writeAll(file, bytes) || !file.flush() || !file.commit()) {
        reason = file.errorString();
        return false;
    }
    return true;
}
