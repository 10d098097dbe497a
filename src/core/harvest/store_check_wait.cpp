/*
 * Pauses a run until the user has dealt with what the store asks, and measures how close together
 * robot checks come, in product pages opened. wait_for_user records a robot check before it polls
 * the form's flags; a sign-in request waits the same way but is not counted. begin_run must come
 * first in each run, or old counts carry over.
 */
#include "core/harvest/store_check_wait.h"

#include "core/ports/form.h"
#include "core/run/activity_log.h"

namespace qf {

void StoreCheckWait::begin_run()
{
    m_products = 0;
    m_checks_at.clear();
    m_advised = false;
}

void StoreCheckWait::count_robot_check()
{
    m_checks_at.push_back(m_products);
    m_log.lp1("Robot checks in this run: " + std::to_string(m_checks_at.size()));
    // Checks at products 4, 9 and 13 give 13 - 4 = 9, under 10, so the advice is logged, once a
    // run; 4, 9 and 14 give 10 and log nothing.
    const std::size_t count = m_checks_at.size();
    if (m_advised || count < static_cast<std::size_t>(AdviceChecks)) {
        return;
    }
    // The last checks came within so few product pages that the store finds the run too quick.
    if (m_checks_at[count - 1] - m_checks_at[count - AdviceChecks] < AdviceProducts) {
        m_advised = true;
        m_log.lp1("The store asked for " + std::to_string(AdviceChecks) + " robot checks within " +
                  std::to_string(AdviceProducts) +
                  " products: raise the wait between product pages (product-page-wait-seconds in settings.txt)");
    }
}

bool StoreCheckWait::wait_for_user(StoreAsk ask)
{
    FormFlags& flags = m_form.flags();
    // A press of Continue before this wait (the best-seller page's) is not an answer to it.
    flags.continue_pressed = false;
    if (ask == StoreAsk::RobotCheck) {
        count_robot_check();
        m_log.lp1("The store asks for a robot check: answer it in the browser pane, then press Continue");
    } else {
        m_log.lp1("The store signed you out: sign in again in the browser pane, then press Continue");
    }
    const RunProgress::Waiting waiting(m_log.progress(),
                                       ask == StoreAsk::RobotCheck ? RunWait::RobotCheck : RunWait::SignIn);
    m_form.bring_to_front();
    m_form.set_enabled(controls::Continue, true);
    m_form.set_continue_highlight(true);
    while (!flags.continue_pressed && !flags.stop_requested) {
        m_form.delay(10);
    }
    m_form.set_enabled(controls::Continue, false);
    m_form.set_continue_highlight(false);
    // Stop wins over Continue when both are set, and stays set for the caller to see.
    const bool go_on = !flags.stop_requested;
    // StoreHarvest::wait_for_continue does not clear this flag itself, so a press left here would
    // end that wait at once.
    flags.continue_pressed = false;
    return go_on;
}

} // namespace qf
