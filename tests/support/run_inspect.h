#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace qf::test {

// What quillforge-inspect printed on standard output, and its exit code (-1 when it did not exit).
struct InspectOutcome
{
    std::string out;
    int code = -1;
};

// Runs the real quillforge-inspect (its path in QUILLFORGE_INSPECT) with `arguments` as a shell would
// split them; standard error is dropped.
inline InspectOutcome inspect(const std::string& arguments)
{
    const std::string command = std::string(QUILLFORGE_INSPECT) + " " + arguments + " 2>/dev/null";
    InspectOutcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return outcome;
    }
    std::array<char, 4096> buffer{};
    while (const size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        outcome.out.append(buffer.data(), read);
    }
    const int status = ::pclose(pipe);
    outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

} // namespace qf::test
