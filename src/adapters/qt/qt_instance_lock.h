#pragma once

#include "core/ports/instance_lock.h"

#include <memory>
#include <vector>

class QLockFile;

namespace qf {

// QLockFile in the folder: held by this object until it goes (at the end of the process). A lock whose
// process has ended is taken over, however old it is; asking again for a lock this object holds is answered
// yes.
class QtInstanceLock final : public InstanceLock
{
public:
    QtInstanceLock();
    ~QtInstanceLock() override;
    QtInstanceLock(const QtInstanceLock&) = delete;
    QtInstanceLock& operator=(const QtInstanceLock&) = delete;

    bool acquire(const std::filesystem::path& folder, const std::string& name) override;

private:
    std::vector<std::unique_ptr<QLockFile>> m_locks;
};

} // namespace qf
