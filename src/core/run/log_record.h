#pragma once

#include <filesystem>
#include <string>

namespace qf {

class Clock;

// Keeps the activity log on disk, so that a run can be read after the program has ended. Every line goes,
// as it is logged and with the time of day in front (24-hour "10:35:12", whatever the user's format), to the file of
// the moment: a run's run-log.txt from the moment its folder exists until it ends, otherwise quillforge.log in the
// AppFolder (start-up, Save Prefs, links-only runs). quillforge.log keeps the program's last few starts only.
//
// Writing never stops the program: a line that cannot be written is lost, nothing else happens.
class LogRecord
{
public:
    LogRecord(const Clock& clock, std::filesystem::path program_log);

    // Begins a new start in quillforge.log: keeps the last `kept_starts` - 1 starts already there and adds
    // the heading of this one.
    void start_program(int kept_starts = KeptStarts);

    // One log item as the window shows it (number, blank, message). Line breaks inside it are kept, each
    // following line indented, so that every line that begins at the margin begins with a time.
    void write(const std::string& item);

    // From now on lines go to `run_folder`/run-log.txt, until end_run.
    void begin_run(const std::filesystem::path& run_folder);
    void end_run();

    // The file lines go to now.
    const std::filesystem::path& target() const { return m_target; }

    static constexpr int KeptStarts = 5;
    // Heading of each start in quillforge.log, followed by the date and time ("2023-12-14 10:35:12").
    static constexpr const char* StartHeading = "==== Quillforge started ";

private:
    const Clock& m_clock;
    std::filesystem::path m_program_log;
    std::filesystem::path m_target;
};

} // namespace qf
