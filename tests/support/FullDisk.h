#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

// A disk that is full, two ways. A small tmpfs mounted over a folder and filled to its last
// byte (only root may mount: without it the caller skips, saying so); or a file-size limit on
// this process (RLIMIT_FSIZE), which fails every write past its bytes as a full disk fails the
// write that needs one more block. SIGXFSZ is ignored, as the program ignores it.
class FullDisk
{
public:
    enum class Kind
    {
        Tmpfs,
        FileSizeLimit,
    };

    explicit FullDisk(Kind kind) : m_kind(kind) {}
    ~FullDisk()
    {
        lift();
        if (!m_mounted.isEmpty())
            ::umount2(QFile::encodeName(m_mounted).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    // For Tmpfs: the empty folder becomes a 64 KiB tmpfs, for the files to be put there before
    // fill(). Empty when done, else why it cannot be (the caller skips).
    QString prepare(const QString &folder)
    {
        if (m_kind != Kind::Tmpfs)
            return QString();
        if (::geteuid() != 0)
            return QStringLiteral("mounting a small tmpfs needs root; the file-size limit rows still run");
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k,mode=0700") != 0)
            return QStringLiteral("tmpfs cannot be mounted here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        m_mounted = folder;
        return QString();
    }

    // From now on no write finds room: the tmpfs is filled, or the limit set to `bytes` (less than
    // what the save will write).
    bool fill(qint64 bytes = 16)
    {
        if (m_kind == Kind::FileSizeLimit) {
            std::signal(SIGXFSZ, SIG_IGN);
            if (::getrlimit(RLIMIT_FSIZE, &m_saved) != 0)
                return false;
            rlimit limit = m_saved;
            limit.rlim_cur = static_cast<rlim_t>(bytes);
            m_limited = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
            return m_limited;
        }
        QFile filler(QDir(m_mounted).filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(512, 'x');
        while (filler.write(block) == block.size()) {
        }
        const QByteArray byte(1, 'x');
        while (filler.write(byte) == 1) {
        }
        return true;
    }

    // Room again (the tmpfs stays mounted until the end).
    void lift()
    {
        if (m_limited)
            ::setrlimit(RLIMIT_FSIZE, &m_saved);
        m_limited = false;
        if (!m_mounted.isEmpty())
            QFile::remove(QDir(m_mounted).filePath(QStringLiteral(".filler")));
    }

private:
    Kind m_kind;
    QString m_mounted;
    rlimit m_saved{};
    bool m_limited = false;
};
