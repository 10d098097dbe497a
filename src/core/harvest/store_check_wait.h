#pragma once

#include "core/run/run_steps.h"

#include <vector>

namespace qf {

class ActivityLog;
class Form;

// The run's wait for the user when the store asks something of them (a robot check, signing in again),
// and the count of the run's robot checks. There is no time limit: the wait ends on Continue or Stop
// Build, and Quit ends it as it ends every wait.
class StoreCheckWait
{
public:
    StoreCheckWait(Form& form, ActivityLog& log) : m_form(form), m_log(log) {}

    // A new run: no check so far.
    void begin_run();
    // One more product page is opened (the clock of the advice below).
    void product_opened() { ++m_products; }

    // Says in the log and the progress bar what the store asks, brings the window to the front, enables
    // Continue and turns it green, and waits. True on Continue, false on Stop Build (also when it was
    // pressed before the wait). Continue is disabled and its colour given back either way.
    bool wait_for_user(StoreAsk ask);

    int robot_checks() const { return static_cast<int>(m_checks_at.size()); }

    // Robot checks this close together (in product pages opened) bring the advice to wait longer.
    static constexpr int AdviceChecks = 3;
    static constexpr long AdviceProducts = 10;

private:
    void count_robot_check();

    Form& m_form;
    ActivityLog& m_log;
    long m_products = 0;
    std::vector<long> m_checks_at; // product pages opened when each robot check came
    bool m_advised = false;
};

} // namespace qf
