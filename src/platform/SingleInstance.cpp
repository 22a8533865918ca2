#include "platform/SingleInstance.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QLockFile>

SingleInstance::SingleInstance(const QString &lockPath)
    : m_lock(std::make_unique<QLockFile>(lockPath)), m_lockPath(lockPath)
{
    // Never stale by age: a copy that runs for days still holds it. A dead owner's lock is
    // recognised by its process id and removed by tryLock.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    if (m_held)
        return true;
    m_problem.clear();
    // A lock file is read to see whose it is, and reading a FIFO waits for ever: anything but
    // a file there is refused before the lock looks at it.
    QString why;
    if (!writablePath(m_lockPath, &why)) {
        m_problem = why;
        return false;
    }
    m_held = m_lock->tryLock(0);
    if (!m_held && m_lock->error() != QLockFile::LockFailedError)
        m_problem = QStringLiteral("The lock file \"%1\" cannot be made (%2).")
                        .arg(QDir::toNativeSeparators(m_lockPath), m_lock->error() == QLockFile::PermissionError
                                                                       ? QStringLiteral("permission denied")
                                                                       : QStringLiteral("unknown error"));
    return m_held;
}
