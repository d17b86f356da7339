#pragma once

// The kinds of file a user may name as an export's target, made in a test's folder, and what
// reached each once the export was written. Shared by the writer's and the command line's tests.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <utility>

namespace testing {

enum class TargetKind {
    RegularFile,    // an earlier, longer export
    ReadOnlyFile,   // an earlier export no one may write, in a folder everyone may
    LinkToFile,     // a relative link to an earlier export in another folder
    DanglingLink,   // a link to a file not there yet
    FifoWithReader, // a FIFO a reader has open
    NullDeviceCopy, // a copy of /dev/null made with mknod
    FullDeviceCopy, // a copy of /dev/full made with mknod
    PipeDescriptor, // /dev/fd/N of a pipe, as /dev/stdout is for `| command`
    ProcFile,       // /proc/version: a file in a folder that takes no new file
};

// What a descriptor gives up to its end; it is closed then.
inline QByteArray readToEnd(int fd)
{
    QByteArray bytes;
    char buffer[65536];
    for (ssize_t count; (count = read(fd, buffer, sizeof buffer)) != 0;) {
        if (count > 0)
            bytes.append(buffer, count);
        else if (errno != EINTR)
            break;
    }
    close(fd);
    return bytes;
}

class ExportTarget
{
public:
    ExportTarget(TargetKind kind, const QString &folder) : m_kind(kind), m_folder(folder)
    {
        const QDir dir(folder);
        path = dir.filePath("export");
        switch (kind) {
        case TargetKind::RegularFile:
            writeFile(path, QByteArray(100000, 'x'));
            break;
        case TargetKind::ReadOnlyFile:
            writeFile(path, QByteArray(100000, 'x'));
            chmod(QFile::encodeName(path).constData(), 0444);
            chmod(QFile::encodeName(folder).constData(), 0777);
            break;
        case TargetKind::LinkToFile:
            dir.mkdir("elsewhere");
            m_file = dir.filePath("elsewhere/real");
            writeFile(m_file, QByteArray(100000, 'x'));
            QFile::link("elsewhere/real", path);
            break;
        case TargetKind::DanglingLink:
            m_file = dir.filePath("made-by-export");
            QFile::link("made-by-export", path);
            break;
        case TargetKind::FifoWithReader:
            if (mkfifo(QFile::encodeName(path).constData(), 0600) != 0) {
                failure = "no FIFO can be made here";
                return;
            }
            m_reader = std::thread([this] {
                const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0)
                    m_bytes = readToEnd(fd);
                m_readerDone = true;
            });
            break;
        case TargetKind::NullDeviceCopy:
        case TargetKind::FullDeviceCopy:
            if (mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666,
                      makedev(1, kind == TargetKind::NullDeviceCopy ? 3 : 7)) != 0)
                failure = "this user may not make a device node";
            break;
        case TargetKind::PipeDescriptor: {
            int ends[2];
            if (pipe2(ends, O_CLOEXEC) != 0) {
                failure = "no pipe";
                return;
            }
            m_pipeEnd = ends[1];
            m_reader = std::thread([this, fd = ends[0]] { m_bytes = readToEnd(fd); });
            path = QStringLiteral("/dev/fd/%1").arg(m_pipeEnd);
            break;
        }
        case TargetKind::ProcFile:
            path = QStringLiteral("/proc/version");
            m_file = path;
            m_bytes = readFile(path);
            break;
        }
    }
    ~ExportTarget() { arrived(); }
    ExportTarget(const ExportTarget &) = delete;
    ExportTarget &operator=(const ExportTarget &) = delete;

    // What reached the file, the reader or the pipe; call it once the writer is done.
    QByteArray arrived()
    {
        switch (m_kind) {
        case TargetKind::RegularFile:
        case TargetKind::ReadOnlyFile:
            return readFile(path);
        case TargetKind::LinkToFile:
        case TargetKind::DanglingLink:
        case TargetKind::ProcFile:
            return readFile(m_file);
        case TargetKind::FifoWithReader:
            // A writer that never came: one of our own lets the reader's open return, once the
            // reader is waiting there.
            while (m_reader.joinable() && !m_readerDone) {
                const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    close(fd);
                std::this_thread::yield();
            }
            break;
        case TargetKind::PipeDescriptor:
            if (m_pipeEnd >= 0)
                close(std::exchange(m_pipeEnd, -1));
            break;
        case TargetKind::NullDeviceCopy:
        case TargetKind::FullDeviceCopy:
            return {};
        }
        if (m_reader.joinable())
            m_reader.join();
        return m_bytes;
    }

    // The target is still what it was (the link a link, the device a device, the FIFO a FIFO,
    // /proc/version unchanged) and nothing else was left in the folder.
    bool keptItsKind() const
    {
        struct stat info
        {
        };
        const bool listed = lstat(QFile::encodeName(path).constData(), &info) == 0;
        switch (m_kind) {
        case TargetKind::RegularFile:
            return listed && S_ISREG(info.st_mode) && entries() == QStringList{"export"};
        case TargetKind::ReadOnlyFile:
            return readFile(path) == QByteArray(100000, 'x') && entries() == QStringList{"export"};
        case TargetKind::LinkToFile:
            return listed && S_ISLNK(info.st_mode) && entries() == QStringList{"elsewhere", "export"} &&
                   entries("elsewhere") == QStringList{"real"};
        case TargetKind::DanglingLink:
            return listed && S_ISLNK(info.st_mode) && entries() == QStringList{"export", "made-by-export"};
        case TargetKind::FifoWithReader:
            return listed && S_ISFIFO(info.st_mode) && entries() == QStringList{"export"};
        case TargetKind::NullDeviceCopy:
        case TargetKind::FullDeviceCopy:
            return listed && S_ISCHR(info.st_mode) && entries() == QStringList{"export"};
        case TargetKind::PipeDescriptor:
            return entries().isEmpty();
        case TargetKind::ProcFile:
            return readFile(path) == m_bytes;
        }
        return false;
    }

    QString path;       // what the user names
    QByteArray failure; // why this kind cannot be made here; empty when it was

private:
    static QByteArray readFile(const QString &name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(name);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    QStringList entries(const QString &below = {}) const
    {
        return QDir(QDir(m_folder).filePath(below))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    TargetKind m_kind;
    QString m_folder;
    QString m_file;     // the file a link leads to
    QByteArray m_bytes; // what the reader got; /proc/version's text before the write
    std::thread m_reader;
    std::atomic<bool> m_readerDone{false};
    int m_pipeEnd = -1;
};

} // namespace testing
