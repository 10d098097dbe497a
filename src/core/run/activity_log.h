#pragma once

#include <string>

namespace qf {

class Form;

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

    static constexpr int ResetAfter = 32000;
    static constexpr int VisibleLines = 5;

private:
    Form& m_form;
    int m_counter = 0;
};

} // namespace qf
