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
#include <pwd.h>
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
    ForeignLink,    // a link of the user nobody in a sticky folder everyone may write, to the user's file
    LinkLoop,       // two links that lead to each other
    LinkChain,      // a link to a link in a subfolder to a link to an earlier export
    // /dev/fd/N of a file that holds a header, open for appending, as `>> file` leaves it.
    AppendingDescriptor,
    // /dev/fd/N of a file just past its header, as `{ echo HEADER; …; } > file` leaves it.
    DescriptorAfterHeader,
};

inline const QByteArray DescriptorHeader = "HEADER\n";
inline const QByteArray DescriptorFooter = "FOOTER\n";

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
        case TargetKind::ForeignLink: {
            const passwd *nobody = getpwnam("nobody");
            dir.mkdir("elsewhere");
            dir.mkdir("shared");
            m_file = dir.filePath("elsewhere/real");
            writeFile(m_file, QByteArray(100000, 'x'));
            path = dir.filePath("shared/export");
            QFile::link("../elsewhere/real", path);
            chmod(QFile::encodeName(dir.filePath("shared")).constData(), 01777);
            if (!nobody || geteuid() == nobody->pw_uid ||
                lchown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
                failure = "only the superuser may make a link another user owns";
            break;
        }
        case TargetKind::LinkLoop:
            QFile::link("loop", path);
            QFile::link("export", dir.filePath("loop"));
            break;
        case TargetKind::LinkChain:
            dir.mkdir("elsewhere");
            dir.mkdir("hop");
            m_file = dir.filePath("elsewhere/real");
            writeFile(m_file, QByteArray(100000, 'x'));
            QFile::link("hop/one", path);
            QFile::link("../two", dir.filePath("hop/one"));
            QFile::link("elsewhere/real", dir.filePath("two"));
            break;
        case TargetKind::AppendingDescriptor:
        case TargetKind::DescriptorAfterHeader: {
            m_file = dir.filePath("log");
            const bool append = kind == TargetKind::AppendingDescriptor;
            if (append)
                writeFile(m_file, DescriptorHeader);
            m_descriptor = open(QFile::encodeName(m_file).constData(),
                                O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
            if (m_descriptor < 0 ||
                (!append && write(m_descriptor, DescriptorHeader.constData(),
                                  size_t(DescriptorHeader.size())) != DescriptorHeader.size())) {
                failure = "no file to hold a header";
                return;
            }
            path = QStringLiteral("/dev/fd/%1").arg(m_descriptor);
            break;
        }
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
        case TargetKind::ForeignLink:
        case TargetKind::LinkChain:
            return readFile(m_file);
        case TargetKind::LinkLoop:
            return {};
        case TargetKind::AppendingDescriptor:
        case TargetKind::DescriptorAfterHeader:
            return betweenHeaderAndFooter();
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
        case TargetKind::ForeignLink:
            return listed && S_ISLNK(info.st_mode) && readFile(m_file) == QByteArray(100000, 'x') &&
                   entries("shared") == QStringList{"export"} && entries("elsewhere") == QStringList{"real"};
        case TargetKind::LinkLoop:
            return listed && S_ISLNK(info.st_mode) && entries() == QStringList{"export", "loop"};
        case TargetKind::LinkChain:
            return listed && S_ISLNK(info.st_mode) &&
                   QFileInfo(QDir(m_folder).filePath("hop/one")).isSymLink() &&
                   QFileInfo(QDir(m_folder).filePath("two")).isSymLink() &&
                   entries() == QStringList{"elsewhere", "export", "hop", "two"} &&
                   entries("elsewhere") == QStringList{"real"};
        case TargetKind::AppendingDescriptor:
        case TargetKind::DescriptorAfterHeader:
            return entries() == QStringList{"log"};
        }
        return false;
    }

    QString path;       // what the user names
    QByteArray failure; // why this kind cannot be made here; empty when it was

private:
    // The header stays, and the descriptor stands past what was written: the footer follows it.
    QByteArray betweenHeaderAndFooter()
    {
        if (m_descriptor >= 0) {
            const bool footed = write(m_descriptor, DescriptorFooter.constData(),
                                      size_t(DescriptorFooter.size())) == DescriptorFooter.size();
            close(std::exchange(m_descriptor, -1));
            m_bytes = readFile(m_file);
            if (!footed || !m_bytes.startsWith(DescriptorHeader) || !m_bytes.endsWith(DescriptorFooter))
                m_bytes = "<header or footer lost>";
            else
                m_bytes = m_bytes.mid(DescriptorHeader.size()).chopped(DescriptorFooter.size());
        }
        return m_bytes;
    }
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
    int m_descriptor = -1; // the file with a header, for the descriptor kinds
};

} // namespace testing
