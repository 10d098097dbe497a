/*
 * Records each process start instead of running anything and reports success each time. A start
 * goes into `starts` first and then to the optional `on_start` hook, which lets a test act at the
 * moment of launch.
 */
#pragma once

#include "core/ports/process_start.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf::test {

class FakeProcesses final : public ProcessStart
{
public:
    struct Start
    {
        std::filesystem::path program;
        std::vector<std::string> arguments;
        std::filesystem::path working_folder;
        bool executable = false; // the program file could be run when it was started
    };
    bool start_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                        const std::filesystem::path& working_folder) override
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        // The left operand runs first, so `ec` is set before `!ec` reads it. A path whose status
        // cannot be read counts as not executable.
        const bool executable =
            (fs::status(program, ec).permissions() & fs::perms::owner_exec) != fs::perms::none && !ec;
        starts.push_back({program, arguments, working_folder, executable});
        if (on_start) {
            on_start(starts.back());
        }
        return true;
    }
    std::vector<Start> starts;
    std::function<void(const Start&)> on_start;
};

} // namespace qf::test
