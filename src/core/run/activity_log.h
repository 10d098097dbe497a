#pragma once

#include "core/run/run_progress.h"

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

    // Appends one numbered line, repaints at once and keeps the newest lines in view.
    void lp1(const std::string& message);

    int counter() const { return m_counter; }

    // Where every line is also written, with its time of day (none: the window only).
    void set_record(LogRecord* record) { m_record = record; }
    LogRecord* record() const { return m_record; }

    // The run's progress, told by the same steps that log it.
    RunProgress& progress() { return m_progress; }

    static constexpr int ResetAfter = 32000;
    static constexpr int VisibleLines = 5;

private:
    Form& m_form;
    int m_counter = 0;
    LogRecord* m_record = nullptr;
    RunProgress m_progress;
};

} // namespace qf
