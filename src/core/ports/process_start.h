#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qf {

// Starts other programs beside this one.
class ProcessStart
{
public:
    virtual ~ProcessStart() = default;

    // Starts `program` with `arguments` in `working_folder` as a process of its own that outlives this
    // one, as the same user; does not wait for it. False when it could not be started.
    virtual bool start_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                const std::filesystem::path& working_folder) = 0;
};

} // namespace qf
