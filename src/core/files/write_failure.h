#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qf {

// A working file of the run that could not be written, and why. The steps of a run note the first one here
// as it happens; the run looks after every step and ends in the open: the user is told, the link goes back.
struct WriteFailure
{
    std::filesystem::path file;
    std::string reason;

    // "Could not save amlinks.txt: the file is read-only"
    std::string message() const;
};

// Notes that `file` could not be written, with the cause the last failed write left (last_write_error). The
// first noted failure stays until the run takes it. Returns false, for `return note_write_failure(f);`.
bool note_write_failure(const std::filesystem::path& file);

// The failure noted since the last take, if any; it stays noted.
const std::optional<WriteFailure>& noted_write_failure();

// The failure noted since the last take, which it clears.
std::optional<WriteFailure> take_write_failure();

} // namespace qf
