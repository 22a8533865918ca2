#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// Opens a file for reading only when it is a regular file (links followed). A FIFO, a device
// or a socket is refused without waiting: open() on a FIFO nobody writes to blocks until
// someone does, and the window thread would freeze with it. False with *error saying why.
bool openRegularFile(QFile &file, const QString &path, QString *error = nullptr);
// True when something other than a regular file (a FIFO, a device, a folder) stands at path;
// false for a regular file and for nothing at all. Looked at without opening it.
bool existsButIsNotRegular(const QString &path);

// The guard for every path the program writes or creates: true when nothing stands there or a
// regular file itself does. A FIFO, a folder, a device or a link (dangling or not) is refused,
// with *error saying what stands there: nothing waits on it and nothing is written through it.
bool writablePath(const QString &path, QString *error = nullptr);

enum class NewFileAccess
{
    OwnerOnly, // read and written by its owner alone, whatever the file had before
    AsBefore,  // the old file's access, or the usual one (the umask's) for a new file
};
// Writes data to path whole or not at all: a temporary file beside it, every write and the
// flush checked, fsync, then renamed over path. On any failure (a full disk, a file-size limit,
// a guarded path) the old file stays as it was and false comes back with *error saying why.
bool writeFileWhole(const QString &path, const QByteArray &data, NewFileAccess access, QString *error = nullptr);

// Puts a finished file in the place of path in one step: path guarded as above, the file
// renamed over it, the folder's entry synced. False with *error when it did not happen (from
// is left where it was), or when it happened but the folder could not be synced (*replaced
// tells the two apart).
bool replaceFile(const QString &from, const QString &path, QString *error = nullptr, bool *replaced = nullptr);
