/*
 * Lets the program read and write only regular files, and puts a new file in place in one step.
 * Reads open the path non-blocking, check the opened descriptor with fstat, then hand it to a
 * QFile that closes it. Writes go through writablePath first. writeFileWhole then writes a
 * randomly named temporary file beside the target, syncs it and renames it over the target, while
 * replaceFile renames an already finished file over the target; both then sync the folder's entry.
 * A failed write removes its temporary file, so the old file stays as it was.
 */
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString osError(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

// Only writablePath calls this, after a regular file has already returned, so anything not a link,
// folder, FIFO or socket is called a device.
QString kindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("a link");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

bool writeAll(int fd, const QByteArray &data)
{
    const char *at = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, static_cast<size_t>(left));
        // An interrupted write is tried again from the same place; a write of zero bytes would
        // loop forever, so it is reported as a full disk.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        // A short write moves on by what went: 10 of 16 bytes written leaves 6 for the next call.
        at += n;
        left -= n;
    }
    return true;
}

// A renamed file is only durable once its folder's entry is on the disk too.
bool syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    // close may change errno, so the fsync failure is kept for replaceFile's message.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

} // namespace

bool openRegularFile(QFile &file, const QString &path, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("Cannot open %1: %2").arg(path, why);
        return false;
    };
    // Non-blocking, so that a FIFO is seen for what it is instead of waited on; the check is
    // made on what was opened, so nothing can be swapped in between.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(osError(errno));
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("not a regular file"));
    }
    // Once the file is known to be regular, blocking reads are restored; if the flags cannot be
    // read the open still goes ahead.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // On success the QFile owns fd and closes it itself; only on failure is it closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    return true;
}

bool existsButIsNotRegular(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool writablePath(const QString &path, QString *error)
{
    struct stat st = {};
    // lstat, not stat, so a link is seen as itself and refused instead of followed; only a missing
    // path counts as free, and any other failed lookup refuses.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT)
            return true;
        if (error)
            *error = QStringLiteral("Cannot look at \"%1\": %2").arg(QDir::toNativeSeparators(path), osError(errno));
        return false;
    }
    if (S_ISREG(st.st_mode))
        return true;
    if (error)
        *error = QStringLiteral("\"%1\" is %2, not a regular file; Zandrift does not write there.")
                     .arg(QDir::toNativeSeparators(path), kindOf(st.st_mode));
    return false;
}

bool writeFileWhole(const QString &path, const QByteArray &data, NewFileAccess access, QString *error)
{
    if (!writablePath(path, error))
        return false;
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(path);
    const auto fail = [&](int number) {
        if (error)
            *error = QStringLiteral("Cannot write \"%1\": %2").arg(shown, osError(number));
        return false;
    };

    mode_t mode = S_IRUSR | S_IWUSR;
    // OwnerOnly keeps 0600 whatever the umask takes, through the fchmod below; AsBefore copies the
    // old file's bits, so 0644 stays 0644, and only a new file gets 0666 less the umask.
    bool keepMode = access == NewFileAccess::OwnerOnly;
    if (access == NewFileAccess::AsBefore) {
        struct stat st = {};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
            mode = st.st_mode & 0777;
            keepMode = true;
        } else {
            mode = 0666; // the umask takes away what others may not have
        }
    }

    // A new name each time, made with O_EXCL: nothing planted there is opened or followed.
    QByteArray temp;
    int fd = -1;
    // Up to 16 random names are tried; only a name already taken leads to another, and any other
    // open failure ends the write at once.
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temp = QFile::encodeName(
            info.absoluteDir().filePath(QStringLiteral(".%1.%2.tmp")
                                            .arg(info.fileName())
                                            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))));
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return fail(errno);
    }
    if (fd < 0)
        return fail(EEXIST);
    const auto discard = [&](int number) {
        ::close(fd);
        ::unlink(temp.constData());
        return fail(number);
    };
    if (keepMode && ::fchmod(fd, mode) != 0)
        return discard(errno);
    if (!writeAll(fd, data) || ::fsync(fd) != 0)
        return discard(errno);
    // A failed close may mean the data did not all reach the file, so the temporary file is
    // removed instead of renamed.
    if (::close(fd) != 0) {
        const int number = errno;
        ::unlink(temp.constData());
        return fail(number);
    }
    // rename swaps the entry in one step, so a reader of path sees the old file or the new one,
    // never part of one.
    if (std::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        const int number = errno;
        ::unlink(temp.constData());
        return fail(number);
    }
    // The new file is whole in place either way; a folder that cannot be synced changes nothing
    // the caller could act on.
    syncFolder(info.absolutePath());
    return true;
}

bool replaceFile(const QString &from, const QString &path, QString *error, bool *replaced)
{
    if (replaced)
        *replaced = false;
    if (!writablePath(path, error))
        return false;
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(path).constData()) != 0) {
        if (error)
            *error = QStringLiteral("The file \"%1\" could not replace \"%2\": %3").arg(from, path, osError(errno));
        return false;
    }
    if (replaced)
        *replaced = true;
    const QString folder = QFileInfo(path).absolutePath();
    // Here the file is already in place; *replaced tells the caller so even though false comes
    // back.
    if (!syncFolder(folder)) {
        if (error)
            *error =
                QStringLiteral("The folder \"%1\" could not be written to the disk: %2").arg(folder, osError(errno));
        return false;
    }
    return true;
}
