#pragma once

// A line that says where a long test is, for a person watching a test run: printed on standard output and
// added to the file that QUILLFORGE_TEST_PROGRESS names, if any. CTest shows a test's output only once the
// test has ended; scripts/test shows that file as it grows instead.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace qf::test {

inline void say_progress(const std::string& step)
{
    std::string line = "[ STEP     ] ";
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
        line += std::string(test->test_suite_name()) + "." + test->name() + ": ";
    }
    line += step;
    std::cout << line << std::endl;
    const char* file = std::getenv("QUILLFORGE_TEST_PROGRESS");
    if (file != nullptr && *file != '\0') {
        // One write of the whole line, appended: the lines of tests that run side by side stay whole.
        if (std::FILE* out = std::fopen(file, "a")) {
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), out);
            std::fclose(out);
        }
    }
}

// Seconds since `start`, with one decimal, for a progress line.
inline std::string seconds_since(std::chrono::steady_clock::time_point start)
{
    const auto tenths =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count() / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

} // namespace qf::test
