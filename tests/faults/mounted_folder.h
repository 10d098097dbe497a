#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace qf::test {

// A small tmpfs mounted over a folder for the life of the object: a disk that can be made read-only or
// full. Mounting needs root (or CAP_SYS_ADMIN); `why_not()` says why it could not be mounted.
class MountedFolder
{
public:
    MountedFolder(std::filesystem::path where, std::size_t size_bytes) : m_where(std::move(where))
    {
        std::filesystem::create_directories(m_where);
        const std::string options = "size=" + std::to_string(size_bytes);
        if (::geteuid() != 0) {
            m_why_not = "mounting a small file system needs root";
        } else if (::mount("tmpfs", m_where.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            m_why_not = std::string("mount: ") + std::strerror(errno);
        } else {
            m_mounted = true;
        }
    }

    ~MountedFolder()
    {
        if (m_mounted) {
            ::umount2(m_where.c_str(), MNT_DETACH);
        }
    }

    MountedFolder(const MountedFolder&) = delete;
    MountedFolder& operator=(const MountedFolder&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& why_not() const { return m_why_not; }
    const std::filesystem::path& path() const { return m_where; }

    // From now on nothing can be written, created, renamed or removed in it, by root neither.
    bool make_read_only() { return ::mount("tmpfs", m_where.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

    // Takes every free byte with a file of its own, so that the next write runs out of room.
    bool fill()
    {
        std::FILE* filler = std::fopen((m_where / ".filler").c_str(), "wb");
        if (filler == nullptr) {
            return false;
        }
        const std::string block(4096, '\0');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        // A partly written last block may still fit byte by byte.
        while (std::fputc(0, filler) != EOF && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
        return true;
    }

private:
    std::filesystem::path m_where;
    bool m_mounted = false;
    std::string m_why_not;
};

} // namespace qf::test
