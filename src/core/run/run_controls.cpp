#include "core/run/run_controls.h"

#include "core/files/current_page.h"
#include "core/ports/form.h"
#include "core/run/activity_log.h"
#include "core/run/session_state.h"
#include "core/text/number.h"

#include <string>

namespace qf {

void RunControls::stop_build()
{
    m_form.flags().stop_requested = true;
    m_log.lp1("STOP BUILD HAS BEEN PRESSED..");
    m_form.set_enabled(controls::StopBuild, false);
}

void RunControls::continue_build()
{
    m_form.flags().continue_pressed = true;
}

void apply_recorded_post_id(Form& form, SessionState& session)
{
    // The field shows the id recorded last (the last page built, or what Save Prefs kept) as the user saw
    // it: the next page gets it plus one. Without a record it keeps what prefs.txt gave it.
    if (const auto recorded = recorded_post_id(session.app_folder)) {
        form.set_text(controls::PostIdStart, std::to_string(*recorded));
    }
    session.post_id_counter = leading_integer(form.text(controls::PostIdStart));
}

} // namespace qf
