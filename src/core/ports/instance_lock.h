#pragma once

#include <filesystem>
#include <string>

namespace qf {

// Keeps a second copy of a program from running in the same folder.
class InstanceLock
{
public:
    virtual ~InstanceLock() = default;

    // Takes the lock named `name` in `folder` and holds it until the process ends. False when a
    // running process holds it already; a lock left behind by a process that has ended is taken over.
    // When the lock cannot be created at all (a read-only folder) the answer is true: nothing proves
    // that another copy runs.
    virtual bool acquire(const std::filesystem::path& folder, const std::string& name) = 0;
};

} // namespace qf
