/*
 * Sets the form's stop and continue flags for a running build to read, and puts the next post id
 * in the session and its field: with 57 on record both get 58.
 */
#include "core/run/run_controls.h"

#include "core/files/current_page.h"
#include "core/ports/form.h"
#include "core/run/activity_log.h"
#include "core/run/session_state.h"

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
    session.post_id_counter = read_current_page(session.app_folder) + 1;
    form.set_text(controls::PostIdStart, std::to_string(session.post_id_counter));
}

} // namespace qf
