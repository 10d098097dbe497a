#include "core/run/activity_log.h"

#include "core/ports/form.h"
#include "core/run/log_record.h"
#include "core/text/strings.h"

namespace qf {

void ActivityLog::lp1(const std::string& message)
{
    if (m_counter > ResetAfter) {
        m_counter = 0;
        m_form.log_set_top_index(0);
        m_form.log_clear();
    }
    ++m_counter;
    std::string item = std::to_string(m_counter) + " ";
    const std::size_t characters = message.size() > MaxMessageCharacters ? character_count(message) : 0;
    if (characters > MaxMessageCharacters) {
        item += first_characters(message, MaxMessageCharacters) + " ... (" +
                std::to_string(characters - MaxMessageCharacters) + " characters cut)";
    } else {
        item += message;
    }
    m_form.log_append(item);
    if (m_record != nullptr) {
        m_record->write(item);
    }
    if (m_counter > VisibleLines) {
        m_form.log_set_top_index(m_counter - VisibleLines);
    }
}

} // namespace qf
