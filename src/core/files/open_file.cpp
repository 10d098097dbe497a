/*
 * Gives the same two functions a Windows and a POSIX body, chosen at compile time by _WIN32.
 */
#include "core/files/open_file.h"

#if defined(_WIN32)
#include <io.h>
#include <string>
#else
#include <unistd.h>
#endif

namespace qf {

#if defined(_WIN32)

std::FILE* open_file(const std::filesystem::path& file, const char* mode)
{
    // The mode is plain ASCII: widened character by character.
    std::wstring wide_mode;
    for (const char* c = mode; *c != '\0'; ++c) {
        wide_mode += static_cast<wchar_t>(*c);
    }
    // A Windows path holds wide characters, hence the wide open and mode.
    return ::_wfopen(file.c_str(), wide_mode.c_str());
}

bool flush_to_disk(std::FILE* out)
{
    return std::fflush(out) == 0 && ::_commit(::_fileno(out)) == 0;
}

#else

std::FILE* open_file(const std::filesystem::path& file, const char* mode)
{
    return std::fopen(file.c_str(), mode);
}

bool flush_to_disk(std::FILE* out)
{
    // fsync reaches only what fflush has already handed over, so the flush goes first.
    return std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
}

#endif

} // namespace qf
