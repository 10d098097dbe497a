#pragma once

#include <cstdio>
#include <filesystem>

namespace qf {

// The few file operations the standard library leaves to the system. Everything else about files goes
// through std::filesystem and the C and C++ streams.

// Opens `file` with the mode of std::fopen ("wb", "ab", ...); any path the system can name opens, not only
// those spelled in the narrow encoding. Null when it cannot be opened.
std::FILE* open_file(const std::filesystem::path& file, const char* mode);

// Hands what the C library still buffers for `out` to the system and asks the system to put the file's
// contents on the disk; true when both succeeded.
bool flush_to_disk(std::FILE* out);

// Asks the system to put `folder`'s own entries (a file just renamed into it) on the disk; true when it did,
// or when the system keeps no such thing apart from the files.
bool flush_folder_to_disk(const std::filesystem::path& folder);

} // namespace qf
