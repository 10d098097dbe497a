#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

// Working files are text written line by line, each line ended by CR LF; readers accept CR LF or
// LF (a user may have edited the file). None of these throws: failures come back as results.

// The lines of a file without their line ends, as UTF-8; nullopt when the file cannot be opened. A last
// line without a line end counts; a file ending in a line end has no empty line after it. Files are
// written in UTF-8; a line that is not (a file saved in an 8-bit code page) is read as Windows-1252, and
// a byte order mark at the start is dropped.
std::optional<std::vector<std::string>> read_lines(const std::filesystem::path& file);

// The whole file as bytes; nullopt when it cannot be opened.
std::optional<std::string> read_file(const std::filesystem::path& file);

// Replaces `file` with `content` as a whole: written to a temporary name beside it, flushed, then
// renamed into place, so the old file stays whole until the new one is. False on any failure, the
// temporary file then removed.
bool write_file_atomic(const std::filesystem::path& file, std::string_view content);

// Replaces `file` with the lines, each followed by CR LF (atomically, as above).
bool write_lines(const std::filesystem::path& file, const std::vector<std::string>& lines);

// Appends one line and CR LF, creating the file when missing. For logs that only grow; a working file
// that must be whole after every change takes add_lines.
bool append_line(const std::filesystem::path& file, std::string_view line);

// Adds the lines, each followed by CR LF, at the end of `file` (made when missing) by writing the file
// whole with them and renaming it into place: a cut leaves the file with all of them or none. A last line
// without its line end is ended first, so that it is not joined to the first new line. False when the file
// exists but cannot be read, or cannot be written (it is then as it was).
bool add_lines(const std::filesystem::path& file, const std::vector<std::string>& lines);

// A snapshot of a page's markup: the text followed by CR LF, replacing the file.
bool write_snapshot(const std::filesystem::path& file, std::string_view markup);

// Deletes a file when it exists; false only when it exists and could not be deleted.
bool remove_file(const std::filesystem::path& file);

// Creates a folder (and its parents); true when it exists afterwards.
bool make_folder(const std::filesystem::path& folder);

// The record rule of the page's working files as the page assembly reads them: a line holds a key wherever the
// key stands in it, and the key's value is the line with every occurrence of the key removed ("pdtitle0=").
bool holds_key(std::string_view line, std::string_view key);
std::string without_key(const std::string& line, std::string_view key);
// The value of the first of `lines` that holds `key`; "" when none does.
std::string first_value(const std::vector<std::string>& lines, std::string_view key);

// The length of a file in bytes; -1 when it does not exist or cannot be measured.
long long file_length(const std::filesystem::path& file);

} // namespace qf
