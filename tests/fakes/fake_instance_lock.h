/*
 * Records each requested name and answers with `free`, whatever the path; nothing is held, so
 * repeated requests for one name can all succeed.
 */
#pragma once

#include "core/ports/instance_lock.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf::test {

class FakeLock final : public InstanceLock
{
public:
    bool acquire(const std::filesystem::path&, const std::string& name) override
    {
        names.push_back(name);
        return free;
    }
    bool free = true;
    std::vector<std::string> names;
};

} // namespace qf::test
