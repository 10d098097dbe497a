#pragma once

#include "core/ports/process_start.h"

namespace qf {

// Programs started with QProcess::startDetached: their own process, not waited for, same user.
class QtProcessStart final : public ProcessStart
{
public:
    bool start_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                        const std::filesystem::path& working_folder) override;
};

} // namespace qf
