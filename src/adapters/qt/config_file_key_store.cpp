/*
 * Keeps a key as one base64 line in a file. Storing builds the line in a sibling file ending in
 * ".new" and renames that over the real one, so a failed write leaves the earlier key in place.
 * Loading separates Absent from a default KeyLookup, which stands for a file that could not be
 * examined or read.
 */
#include "adapters/qt/config_file_key_store.h"

#include "core/files/line_file.h"

#include <QByteArray>
#include <QStandardPaths>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qf {

namespace fs = std::filesystem;

fs::path ConfigFileKeyStore::default_folder()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return fs::path(config.toStdString()) / "quillforge";
}

KeyLookup ConfigFileKeyStore::load_key()
{
    std::error_code ec;
    const fs::path path = file();
    if (!fs::exists(path, ec)) {
        // A missing file leaves `ec` clear; it is set when the path could not be examined, which
        // says nothing about whether a key exists.
        return ec ? KeyLookup{} : KeyLookup{KeyLookup::State::Absent, {}};
    }
    const auto lines = read_lines(path);
    if (!lines) {
        return KeyLookup{};
    }
    std::string line = lines->empty() ? std::string() : lines->front();
    // Strict decoding rejects a space, so trailing ones go first.
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(QByteArray::fromStdString(line), QByteArray::AbortOnBase64DecodingErrors);
    // An empty file decodes without error to zero bytes, hence the second test.
    if (!decoded || decoded.decoded.isEmpty()) {
        return KeyLookup{KeyLookup::State::Absent, {}};
    }
    // A copy someone widened stays the user's alone.
    ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
    return KeyLookup{KeyLookup::State::Found, decoded.decoded.toStdString()};
}

bool ConfigFileKeyStore::store_key(const std::string& key)
{
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    if (!fs::is_directory(m_folder, ec) || ::chmod(m_folder.c_str(), S_IRWXU) != 0) {
        return false;
    }
    const fs::path path = file();
    fs::path temporary = path;
    temporary += ".new";
    ::unlink(temporary.c_str());
    // Created with the user's bits only, so the key is never readable by others, not even for a moment.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        return false;
    }
    const std::string line = QByteArray::fromStdString(key).toBase64().toStdString() + "\n";
    // The umask can take bits away from the mode given to open(); this sets exactly 0600.
    bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    std::size_t done = 0;
    while (written && done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    // fsync and close stand left of && so that they run even after a failed write; swapped, the
    // descriptor would leak.
    written = ::fsync(fd) == 0 && written;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace qf
