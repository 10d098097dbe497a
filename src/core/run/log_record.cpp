/*
 * Keeps the activity log on disk, one target file at a time. Lines go to m_target, which starts as
 * the program's log, moves to a run's folder with begin_run and returns with end_run. write() only
 * appends, while start_program() rewrites the program's log to drop old starts.
 */
#include "core/run/log_record.h"

#include "core/files/line_file.h"
#include "core/files/working_files.h"
#include "core/ports/clock.h"

#include <fstream>
#include <vector>

namespace qf {

namespace fs = std::filesystem;

namespace {

std::string two_digits(int n)
{
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// The time of day as 24-hour "10:35:12" whatever the user's format: every line starts alike.
std::string time_of_day(const LocalDateTime& t)
{
    return two_digits(t.hour) + ":" + two_digits(t.minute) + ":" + two_digits(t.second);
}

} // namespace

LogRecord::LogRecord(const Clock& clock, fs::path program_log)
    : m_clock(clock), m_program_log(std::move(program_log)), m_target(m_program_log)
{
}

void LogRecord::start_program(int kept_starts)
{
    std::vector<std::string> kept;
    if (const auto lines = read_lines(m_program_log)) {
        std::vector<std::size_t> starts;
        for (std::size_t i = 0; i < lines->size(); ++i) {
            if ((*lines)[i].starts_with(StartHeading)) {
                starts.push_back(i);
            }
        }
        // The new heading counts as one start, so one fewer is kept. With kept_starts 5 and six
        // headings in the file, keep is 4 and copying begins at starts[2], the third heading. With
        // four or fewer, the whole file stays.
        const std::size_t keep = kept_starts > 1 ? static_cast<std::size_t>(kept_starts - 1) : 0;
        std::size_t first = lines->size();
        if (keep > 0) {
            first = starts.size() > keep ? starts[starts.size() - keep] : 0;
        }
        kept.assign(lines->begin() + static_cast<std::ptrdiff_t>(first), lines->end());
    }
    const LocalDateTime now = m_clock.now();
    kept.push_back(std::string(StartHeading) + std::to_string(now.year) + "-" + two_digits(now.month) + "-" +
                   two_digits(now.day) + " " + time_of_day(now));
    write_lines(m_program_log, kept);
}

void LogRecord::write(const std::string& item)
{
    std::string text = time_of_day(m_clock.now()) + " ";
    text.reserve(text.size() + item.size() + 2);
    for (std::size_t i = 0; i < item.size(); ++i) {
        const char c = item[i];
        // "\r\n" counts as one break, and a lone "\r" or "\n" as one each.
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < item.size() && item[i + 1] == '\n') {
                ++i;
            }
            text += "\r\n    ";
        } else {
            text += c;
        }
    }
    text += "\r\n";
    // Opened for each line and closed again: what was logged is on disk even when the process is killed.
    std::ofstream out(m_target, std::ios::binary | std::ios::app);
    // If the file could not be opened, the stream is in a failed state and this does nothing.
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void LogRecord::begin_run(const fs::path& run_folder)
{
    m_target = run_folder / files::RunLog;
}

void LogRecord::end_run()
{
    m_target = m_program_log;
}

} // namespace qf
