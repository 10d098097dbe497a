#include "core/files/line_file.h"

#include "core/files/open_file.h"
#include "core/text/encoding.h"
#include "core/text/strings.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>
#include <thread>

#include <cerrno>

namespace qf {

namespace fs = std::filesystem;

namespace {

// A mark of this process for the names of its temporary files, so that two copies of the program writing
// the same file never write into each other's temporary file. Drawn once, from the system's random source
// where there is one, otherwise from the clock.
const std::string& process_mark()
{
    static const std::string mark = [] {
        std::uint64_t value = 0;
        try {
            std::random_device device;
            value = (static_cast<std::uint64_t>(device()) << 32) ^ device();
        } catch (...) {
            value = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        }
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
        return std::string(text);
    }();
    return mark;
}

} // namespace

std::optional<std::string> read_file(const fs::path& file)
{
    // A folder opens like a file here, and then reads as empty: it is no file at all.
    std::error_code ec;
    if (fs::is_directory(file, ec)) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string content;
    const auto size = fs::file_size(file, ec);
    if (!ec) {
        content.reserve(static_cast<std::size_t>(size));
    }
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        content.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        return std::nullopt;
    }
    return content;
}

std::optional<std::vector<std::string>> read_lines(const fs::path& file)
{
    auto content = read_file(file);
    if (!content) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::size_t start = content->starts_with(Utf8Bom) ? Utf8Bom.size() : 0;
    while (start < content->size()) {
        std::size_t end = content->find('\n', start);
        const bool last = end == std::string::npos;
        if (last) {
            end = content->size();
        }
        std::size_t stop = end;
        if (stop > start && (*content)[stop - 1] == '\r') {
            --stop;
        }
        lines.push_back(utf8_text(std::string_view(*content).substr(start, stop - start)));
        start = last ? end : end + 1;
    }
    return lines;
}

namespace {

thread_local std::error_code t_last_write_error;

WriteRefusal& write_refusal()
{
    static WriteRefusal refusal;
    return refusal;
}

std::error_code refused(const fs::path& file)
{
    return write_refusal() ? write_refusal()(file) : std::error_code();
}

std::error_code errno_error(std::errc fallback)
{
    return errno != 0 ? std::error_code(errno, std::generic_category()) : std::make_error_code(fallback);
}

bool failed_with(std::error_code error)
{
    t_last_write_error = error;
    return false;
}

// Causes that pass by themselves: another program (a virus scanner, a sync client) holds the file for a
// moment.
bool may_pass(std::error_code error)
{
    if (error == std::errc::device_or_resource_busy || error == std::errc::text_file_busy ||
        error == std::errc::resource_unavailable_try_again) {
        return true;
    }
#if defined(_WIN32)
    // ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION, and the access denied of a file another program holds
    // open without sharing its deletion.
    if (error.category() == std::system_category() &&
        (error.value() == 32 || error.value() == 33 || error.value() == 5)) {
        return true;
    }
    if (error == std::errc::permission_denied) {
        return true;
    }
#endif
    return false;
}

// The file a write to `file` replaces: a symbolic link (a settings file kept in a synced folder) is
// followed to what it names, so that the link stays and its target gets the new content.
fs::path write_target(const fs::path& file)
{
    fs::path target = file;
    std::error_code ec;
    for (int hops = 0; hops < 16 && fs::is_symlink(target, ec); ++hops) {
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) {
            break;
        }
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

// One attempt at the write; the cause of a failure is left in t_last_write_error.
bool write_once(const fs::path& file, std::string_view content)
{
    static std::atomic<unsigned> sequence{0};
    std::error_code ec;
    // A file the user (or another program) made read-only is not replaced behind its back: a rename would
    // do so on this system, where it would fail on others.
    const auto status = fs::status(file, ec);
    if (!ec && fs::is_regular_file(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none) {
        return failed_with(std::make_error_code(std::errc::permission_denied));
    }
    if (const auto error = refused(file)) {
        return failed_with(error);
    }
    fs::path temporary = file;
    temporary += ".part-" + process_mark() + "-" + std::to_string(sequence++);
    {
        errno = 0;
        std::FILE* out = open_file(temporary, "wb");
        if (out == nullptr) {
            return failed_with(errno_error(std::errc::io_error));
        }
        errno = 0;
        bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size();
        std::error_code error;
        if (!written) {
            error = errno_error(std::errc::io_error);
        }
        errno = 0;
        if (written && !flush_to_disk(out)) {
            written = false;
            error = errno_error(std::errc::io_error);
        }
        errno = 0;
        if (std::fclose(out) != 0 && written) {
            written = false;
            error = errno_error(std::errc::io_error);
        }
        if (!written) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return failed_with(error);
        }
    }
    fs::rename(temporary, file, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return failed_with(ec);
    }
    // The rename itself is an entry of the folder: without this a power cut can bring back the old file.
    errno = 0;
    if (!flush_folder_to_disk(file.parent_path())) {
        return failed_with(errno_error(std::errc::io_error));
    }
    return true;
}

} // namespace

bool write_file_atomic(const fs::path& file, std::string_view content)
{
    // A folder in the way, a file made read-only, a full disk: tried once. A file held for a moment by
    // another program: a few times, a short while apart.
    constexpr int Tries = 4;
    constexpr auto Pause = std::chrono::milliseconds(150);
    const fs::path target = write_target(file);
    for (int attempt = 1;; ++attempt) {
        if (write_once(target, content)) {
            t_last_write_error.clear();
            return true;
        }
        if (attempt >= Tries || !may_pass(t_last_write_error)) {
            return false;
        }
        std::this_thread::sleep_for(Pause);
    }
}

std::error_code last_write_error()
{
    return t_last_write_error;
}

std::string write_failure_reason(std::error_code error)
{
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        return "the file is read-only";
    }
    if (error == std::errc::read_only_file_system) {
        return "the disk is read-only";
    }
    if (error == std::errc::no_space_on_device || error == std::errc::file_too_large
#if defined(EDQUOT)
        || error == std::error_code(EDQUOT, std::generic_category())
#endif
    ) {
        return "the disk is full";
    }
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
        return "its folder is missing";
    }
    if (error == std::errc::is_a_directory) {
        return "a folder has its name";
    }
    if (may_pass(error)) {
        return "the file is held by another program";
    }
    if (!error) {
        return "it could not be written";
    }
    return error.message();
}

bool is_part_file(std::string_view name)
{
    return name.find(".part-") != std::string_view::npos;
}

std::size_t remove_part_files(const fs::path& folder, int depth)
{
    std::size_t removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_error;
        if (it->is_symlink(type_error)) {
            continue;
        }
        if (it->is_directory(type_error)) {
            if (depth > 0) {
                removed += remove_part_files(it->path(), depth - 1);
            }
            continue;
        }
        const auto name = it->path().filename().u8string();
        if (it->is_regular_file(type_error) &&
            is_part_file(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()))) {
            std::error_code remove_error;
            if (fs::remove(it->path(), remove_error)) {
                ++removed;
            }
        }
    }
    return removed;
}

bool write_lines(const fs::path& file, const std::vector<std::string>& lines)
{
    std::string content;
    for (const auto& line : lines) {
        content += line;
        content += "\r\n";
    }
    return write_file_atomic(file, content);
}

void set_write_refusal(WriteRefusal refusal)
{
    write_refusal() = std::move(refusal);
}

bool append_line(const fs::path& file, std::string_view line)
{
    if (const auto error = refused(file)) {
        return failed_with(error);
    }
    std::error_code ec;
    const bool existed = fs::exists(file, ec);
    errno = 0;
    std::FILE* out = open_file(file, "ab");
    if (out == nullptr) {
        return failed_with(errno_error(std::errc::io_error));
    }
    const long old_size = std::fseek(out, 0, SEEK_END) == 0 ? std::ftell(out) : -1;
    std::string record(line);
    record += "\r\n";
    const bool written = std::fwrite(record.data(), 1, record.size(), out) == record.size();
    const bool flushed = std::fflush(out) == 0;
    if (written && flushed) {
        return std::fclose(out) == 0 || failed_with(errno_error(std::errc::io_error));
    }
    const std::error_code error = errno_error(std::errc::io_error);
    // A disk that filled up in the middle of the line must not leave half a line that the next append
    // would continue: the file is cut back to what it held, or removed when this call made it. It is cut
    // once closed, so that nothing still buffered can land after the cut.
    std::fclose(out);
    std::error_code ignored;
    if (!existed) {
        fs::remove(file, ignored);
    } else if (old_size >= 0) {
        fs::resize_file(file, static_cast<std::uintmax_t>(old_size), ignored);
    }
    return failed_with(error);
}

bool add_lines(const fs::path& file, const std::vector<std::string>& lines)
{
    std::error_code ec;
    const bool exists = fs::exists(file, ec) || ec;
    std::optional<std::string> content = exists ? read_file(write_target(file)) : std::string();
    if (!content) {
        std::error_code type_error;
        return failed_with(std::make_error_code(fs::is_directory(file, type_error) ? std::errc::is_a_directory
                                                                                   : std::errc::permission_denied));
    }
    if (!content->empty() && content->back() != '\n') {
        *content += "\r\n";
    }
    for (const auto& line : lines) {
        *content += line;
        *content += "\r\n";
    }
    return write_file_atomic(file, *content);
}

bool write_snapshot(const fs::path& file, std::string_view markup)
{
    std::string content(markup);
    content += "\r\n";
    return write_file_atomic(file, content);
}

bool remove_file(const fs::path& file)
{
    std::error_code ec;
    fs::remove(file, ec);
    return !ec || failed_with(ec);
}

bool make_folder(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

bool holds_key(std::string_view line, std::string_view key)
{
    return contains(line, key);
}

std::string without_key(const std::string& line, std::string_view key)
{
    return replace_all(line, key, "");
}

std::string first_value(const std::vector<std::string>& lines, std::string_view key)
{
    for (const auto& line : lines) {
        if (holds_key(line, key)) {
            return without_key(line, key);
        }
    }
    return {};
}

long long file_length(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        return -1;
    }
    const auto size = std::filesystem::file_size(file, ec);
    return ec ? -1 : static_cast<long long>(size);
}

} // namespace qf
