#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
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

// Replaces `file` with `content` as a whole: written to a temporary name beside it (`file` + ".part-" and a
// mark), flushed, renamed into place and the folder flushed, so the old file stays whole until the new one
// is, through a power cut too. A symbolic link is followed: its target gets the content. A file without
// write permission is not replaced. A cause that may pass (the file held by another program) is tried again a
// few times, a short while apart. False on any failure, the temporary file then removed and the cause left
// for last_write_error.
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

// Why the last write of this thread that returned false failed (a write that succeeded clears it).
std::error_code last_write_error();

// A failure's cause in words for the user, to follow "Could not save NAME: ": "the file is read-only",
// "the disk is full", "the file is held by another program", ...
std::string write_failure_reason(std::error_code error);

// Whether a file name is a temporary file of write_file_atomic's.
bool is_part_file(std::string_view name);

// Removes the temporary files that a cut inside a write left in `folder` and in the folders below it down to
// `depth` levels (0: only `folder` itself); the number removed. Symbolic links to folders are not followed.
std::size_t remove_part_files(const std::filesystem::path& folder, int depth = 0);

// A stand-in for the disk's refusals, for tests that follow a failed write through a whole run: when set, it is
// asked before every write (write_file_atomic, append_line) with the file's path, and a non-zero error it
// returns is taken as the system's answer to that write, the file left as the system leaves it then (as it
// was). Unset in the program.
using WriteRefusal = std::function<std::error_code(const std::filesystem::path& file)>;
void set_write_refusal(WriteRefusal refusal);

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
