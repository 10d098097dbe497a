#pragma once

#include "core/run/run_progress.h"

#include <cstddef>
#include <string>

namespace qf {

class Form;
class LogRecord;

// The numbered status list of the main window. Each line reads the line number, one blank and the
// message. After line 32001 the next line empties the list and starts again at 1, which bounds the
// list's size over a long run.
class ActivityLog
{
public:
    explicit ActivityLog(Form& form) : m_form(form) {}

    // Appends one numbered line, repaints at once and keeps the newest lines in view. A message of more than
    // MaxMessageCharacters characters is cut there: "... (N characters cut)" follows its start.
    void lp1(const std::string& message);

    int counter() const { return m_counter; }

    // Where every line is also written, with its time of day (none: the window only).
    void set_record(LogRecord* record) { m_record = record; }
    LogRecord* record() const { return m_record; }

    // The run's progress, told by the same steps that log it.
    RunProgress& progress() { return m_progress; }

    static constexpr int ResetAfter = 32000;
    static constexpr int VisibleLines = 5;
    // A message longer than this many characters keeps its start, followed by how many were cut: a line is
    // read by a person, and the window and the run's log keep every line.
    static constexpr std::size_t MaxMessageCharacters = 4000;

private:
    Form& m_form;
    int m_counter = 0;
    LogRecord* m_record = nullptr;
    RunProgress m_progress;
};

} // namespace qf
