#include "adapters/qt/qt_instance_lock.h"

#include <QLockFile>
#include <QString>

namespace qf {

QtInstanceLock::QtInstanceLock() = default;
QtInstanceLock::~QtInstanceLock() = default;

bool QtInstanceLock::acquire(const std::filesystem::path& folder, const std::string& name)
{
    const QString file = QString::fromStdString((folder / name).string());
    for (const auto& held : m_locks) {
        if (held->fileName() == file) {
            return true; // already this process's
        }
    }
    auto lock = std::make_unique<QLockFile>(file);
    // Staleness by age would let a second copy in beside a long-running first; only a dead owner counts.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_locks.push_back(std::move(lock));
        return true;
    }
    return lock->error() != QLockFile::LockFailedError;
}

} // namespace qf
