#include "core/run/activity_log.h"

#include "core/ports/form.h"

namespace qf {

void ActivityLog::lp1(const std::string& message)
{
    if (m_counter > ResetAfter) {
        m_counter = 0;
        m_form.log_set_top_index(0);
        m_form.log_clear();
    }
    ++m_counter;
    m_form.log_append(std::to_string(m_counter) + " " + message);
    if (m_counter > VisibleLines) {
        m_form.log_set_top_index(m_counter - VisibleLines);
    }
}

} // namespace qf
