#pragma once

#include <QString>
#include <memory>

class QLockFile;

// One running copy per program folder: a lock file next to the database, held for the whole
// run. A lock left by a copy that was killed names a process that no longer runs and is taken over.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &lockPath);
    ~SingleInstance();

    // False when the lock is not held: another running copy holds it, or it cannot be taken
    // (see problem()). The program never runs without it.
    bool acquire();
    bool held() const { return m_held; }
    // Why the lock could not be taken when no other copy holds it (something other than a file
    // stands at its path, the folder cannot be written); empty when another copy holds it.
    QString problem() const { return m_problem; }

    static constexpr const char *kLockFileName = "zandrift.lock";

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_lockPath;
    QString m_problem;
    bool m_held = false;
};
