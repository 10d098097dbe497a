/*
 * Holds one write failure per thread; later ones are dropped until a take empties the slot.
 */
#include "core/files/write_failure.h"

#include "core/files/line_file.h"

namespace qf {

namespace {
// The run and its steps go on one thread: the window's.
thread_local std::optional<WriteFailure> t_noted;
} // namespace

std::string WriteFailure::message() const
{
    // The name stays UTF-8: its bytes are copied unchanged into the message.
    const auto name = file.filename().u8string();
    return "Could not save " + std::string(name.begin(), name.end()) + ": " + reason;
}

bool note_write_failure(const std::filesystem::path& file)
{
    if (!t_noted) {
        t_noted = WriteFailure{file, write_failure_reason(last_write_error())};
    }
    return false;
}

const std::optional<WriteFailure>& noted_write_failure()
{
    return t_noted;
}

std::optional<WriteFailure> take_write_failure()
{
    std::optional<WriteFailure> noted = std::move(t_noted);
    // A moved-from optional still holds a value; without the reset, no later failure would be
    // noted.
    t_noted.reset();
    return noted;
}

} // namespace qf
