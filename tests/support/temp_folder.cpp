/*
 * Creates a uniquely named folder when a TempFolder is constructed and deletes it with its
 * contents on destruction. The constructor either stores the path of a folder it has just created
 * or throws, so the destructor never removes a folder that was there before.
 */
#include "support/temp_folder.h"

#include <cstdio>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace qf::test {

TempFolder::TempFolder()
{
    // A random name that no other folder has: create_directory tells a name already taken, and then another
    // is drawn.
    static std::mutex mutex;
    static std::mt19937_64 names{std::random_device{}()};
    const std::lock_guard lock(mutex);
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[40];
        // Masking to 48 bits keeps the number to 12 hex digits: 16 characters of prefix, 12 digits
        // and the terminator take 29 of the 40 bytes.
        std::snprintf(name, sizeof name, "quillforge-test-%012llx",
                      static_cast<unsigned long long>(names() & 0xffffffffffffULL));
        const std::filesystem::path candidate = temporary / name;
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            m_path = candidate;
            return;
        }
        if (ec) {
            break;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace qf::test
