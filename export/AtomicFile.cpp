#include "export/AtomicFile.h"

#include <QSaveFile>

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString &reason)
{
    // An unfinished QSaveFile discards its temporary file when it goes out of scope.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
        !file.commit()) {
        reason = file.errorString();
        return false;
    }
    return true;
}
