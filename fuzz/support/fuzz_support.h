#pragma once

// Shared by the fuzz targets: stopping at a broken property, splitting one input into several texts,
// and a private working folder for the readers that only take files.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qf::fuzz {

// Stops the run at a broken property: libFuzzer keeps the input that led here as a crash file.
inline void require(bool holds, const char* property)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::fflush(stderr);
        __builtin_trap();
    }
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// The input cut at its first `count - 1` NUL bytes into `count` texts; texts not present are empty. The
// last one keeps any further NUL bytes. A seed is its parts written one after the other with a NUL between.
std::vector<std::string> split_parts(std::string_view input, std::size_t count);

// A folder of this process's own (on a memory file system where there is one), created on first use and
// emptied by every call, so that each input starts from nothing on disk.
const std::filesystem::path& fresh_work_folder();

// Writes `content` to `file` byte for byte, replacing it.
void put_file(const std::filesystem::path& file, std::string_view content);

// Every token a page template may carry, those of the later assembly steps included.
const std::vector<std::string>& page_tokens();

} // namespace qf::fuzz
