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

bool write_file_atomic(const fs::path& file, std::string_view content)
{
    static std::atomic<unsigned> sequence{0};
    fs::path temporary = file;
    temporary += ".part-" + process_mark() + "-" + std::to_string(sequence++);
    {
        std::FILE* out = open_file(temporary, "wb");
        if (out == nullptr) {
            return false;
        }
        const bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size();
        const bool flushed = flush_to_disk(out);
        const bool closed = std::fclose(out) == 0;
        if (!(written && flushed && closed)) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, file, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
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

bool append_line(const fs::path& file, std::string_view line)
{
    std::error_code ec;
    const bool existed = fs::exists(file, ec);
    std::FILE* out = open_file(file, "ab");
    if (out == nullptr) {
        return false;
    }
    const long old_size = std::fseek(out, 0, SEEK_END) == 0 ? std::ftell(out) : -1;
    std::string record(line);
    record += "\r\n";
    const bool written = std::fwrite(record.data(), 1, record.size(), out) == record.size();
    const bool flushed = std::fflush(out) == 0;
    if (written && flushed) {
        return std::fclose(out) == 0;
    }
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
    return false;
}

bool add_lines(const fs::path& file, const std::vector<std::string>& lines)
{
    std::error_code ec;
    const bool exists = fs::exists(file, ec) || ec;
    std::optional<std::string> content = exists ? read_file(file) : std::string();
    if (!content) {
        return false;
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
    return !ec;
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
