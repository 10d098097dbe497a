#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace qf::test {

// What quillforge-inspect printed on standard output and standard error, and its exit code (-1 when it did
// not exit).
struct InspectOutcome
{
    std::string out;
    int code = -1;
    std::string err;
};

// Runs the real quillforge-inspect (its path in QUILLFORGE_INSPECT) with `arguments` as a shell would
// split them.
inline InspectOutcome inspect(const std::string& arguments)
{
    InspectOutcome outcome;
    std::string err_file = (std::filesystem::temp_directory_path() / "quillforge-inspect-err-XXXXXX").string();
    const int err_fd = ::mkstemp(err_file.data());
    if (err_fd < 0) {
        return outcome;
    }
    ::close(err_fd);
    const std::string command = std::string(QUILLFORGE_INSPECT) + " " + arguments + " 2>'" + err_file + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe != nullptr) {
        std::array<char, 4096> buffer{};
        while (const size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
            outcome.out.append(buffer.data(), read);
        }
        const int status = ::pclose(pipe);
        outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::ifstream err(err_file, std::ios::binary);
    outcome.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    std::error_code ignored;
    std::filesystem::remove(err_file, ignored);
    return outcome;
}

} // namespace qf::test
