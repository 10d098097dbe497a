#include "core/files/open_file.h"

#if defined(_WIN32)
#include <io.h>
#include <string>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

bool flush_folder_to_disk(const std::filesystem::path&)
{
    // A rename on NTFS is journalled with the file system's metadata.
    return true;
}

#else

std::FILE* open_file(const std::filesystem::path& file, const char* mode)
{
    return std::fopen(file.c_str(), mode);
}

bool flush_to_disk(std::FILE* out)
{
    return std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
}

bool flush_folder_to_disk(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Some file systems cannot sync a folder and say so: the rename stands all the same.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    ::close(fd);
    return synced;
}

#endif

} // namespace qf
