#pragma once

namespace qf {

class ActivityLog;
class Form;

// Stop Build and Continue: they only set the form-wide flags, which a running build reads after
// its waits. Both run inside whatever wait the running operation is in, so neither may wait itself.
class RunControls
{
public:
    RunControls(Form& form, ActivityLog& log) : m_form(form), m_log(log) {}

    // Stop Build: sets the stop flag, logs it and disables itself until the next run enables it.
    void stop_build();
    // Continue: sets the continue flag; nothing else.
    void continue_build();

private:
    Form& m_form;
    ActivityLog& m_log;
};

// The post id the window starts with: the id recorded in current-page.txt (the id before the next page),
// shown in "Post ID start:" and held as the session's post id; without a record, the field as it stands.
struct SessionState;
void apply_recorded_post_id(Form& form, SessionState& session);

} // namespace qf
