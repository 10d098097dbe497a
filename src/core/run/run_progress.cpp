/*
 * Tracks how far a run has come and turns that into a bar position, a time estimate and two texts
 * for the window. start_pages or link_page_started sets the mode and the start time, the later
 * calls move the page, product and text counters, and finished() goes back to idle. Calls that
 * change the position or the wait end in show(), which sends the form the whole state. Without a
 * form nothing is shown, and without a clock there is no estimate.
 */
#include "core/run/run_progress.h"

#include "core/ports/clock.h"
#include "core/ports/form.h"

#include <algorithm>
#include <cmath>

namespace qf {

void RunProgress::start_pages(long long page_count)
{
    m_mode = Mode::Pages;
    // Cleared here and not in finished(), so the list of built pages can still be read after the
    // run.
    m_built.clear();
    m_page_count = std::max(page_count, 0LL);
    m_page = 0;
    m_slot = m_slot_count = 0;
    m_text = m_text_count = 0;
    // Timing starts afresh with the pages, so the time spent harvesting links does not distort the
    // estimate.
    m_start_ms = m_clock != nullptr ? m_clock->monotonic_ms() : 0;
    show();
}

void RunProgress::link_page_started(long long page, long long page_count)
{
    // Only the first list page sets the start time; later rounds keep it, so the elapsed time
    // covers them all.
    if (m_mode != Mode::LinkPages) {
        m_mode = Mode::LinkPages;
        m_start_ms = m_clock != nullptr ? m_clock->monotonic_ms() : 0;
    }
    m_page = page;
    m_page_count = std::max(page_count, 0LL);
    show();
}

void RunProgress::page_started(long long page)
{
    m_page = page;
    m_slot = m_slot_count = 0;
    // The text count must go back to zero: fraction() and text() look at it first and would take
    // the new page to be in its text phase already.
    m_text = m_text_count = 0;
    show();
}

void RunProgress::product_started(long long slot, long long slot_count)
{
    m_slot = slot;
    m_slot_count = slot_count;
    show();
}

void RunProgress::texts_started(int text_count)
{
    m_text = 0;
    m_text_count = text_count;
    show();
}

void RunProgress::text_started()
{
    if (m_text_count == 0) {
        return; // a chat request outside a page's texts (Test Chat API)
    }
    // Further requests beyond the expected number stay at the last text.
    m_text = std::min(m_text + 1, m_text_count);
    show();
}

void RunProgress::page_built(BuiltPage page)
{
    m_built.push_back(std::move(page));
    if (m_on_page_built) {
        // Passes the stored entry, since `page` has been moved from.
        m_on_page_built(m_built.back());
    }
}

void RunProgress::set_waiting(RunWait wait)
{
    // The position is left as it is, so the display picks up where it was when the wait ends.
    m_wait = wait;
    show();
}

void RunProgress::finished()
{
    m_mode = Mode::Idle;
    m_wait = RunWait::None;
    m_page = m_page_count = 0;
    m_slot = m_slot_count = 0;
    m_text = m_text_count = 0;
    show();
}

double RunProgress::fraction() const
{
    if (m_page_count <= 0 || m_page <= 0) {
        return 0.0;
    }
    // The share of the current page that is done. The item in progress does not count yet: product
    // 3 of 4 gives two quarters of ProductShare, and the texts fill the rest from there. List
    // pages have no such share and move the bar only page by page.
    double within = 0.0;
    if (m_mode == Mode::Pages) {
        if (m_text_count > 0) {
            within = ProductShare + (1.0 - ProductShare) * (m_text > 0 ? m_text - 1 : 0) / m_text_count;
        } else if (m_slot_count > 0 && m_slot > 0) {
            within = ProductShare * static_cast<double>(m_slot - 1) / static_cast<double>(m_slot_count);
        }
    }
    // Page 2 of 4, half done, gives (2 - 1 + 0.5) / 4 = 0.375.
    const double done =
        (static_cast<double>(std::min(m_page, m_page_count)) - 1.0 + within) / static_cast<double>(m_page_count);
    return std::clamp(done, 0.0, 1.0);
}

std::optional<std::int64_t> RunProgress::seconds_left() const
{
    const double done = fraction();
    // Nothing done means no estimate, and it also keeps the division below from dividing by zero.
    if (m_clock == nullptr || m_mode == Mode::Idle || done <= 0.0) {
        return std::nullopt;
    }
    const double elapsed = static_cast<double>(m_clock->monotonic_ms() - m_start_ms) / 1000.0;
    if (elapsed <= 0.0) {
        return std::nullopt;
    }
    // Assumes the rest goes at the same pace: a quarter done after 60 seconds leaves 60 * 0.75 /
    // 0.25 = 180.
    return static_cast<std::int64_t>(std::llround(elapsed * (1.0 - done) / done));
}

std::string RunProgress::time_left_text(std::int64_t seconds)
{
    if (seconds < 60) {
        return "less than a minute left";
    }
    // Rounds to the nearest minute, so 89 seconds give 1 and 90 give 2. 3570 seconds round up to
    // 60 minutes and are shown as "1 h 00".
    const std::int64_t minutes = (seconds + 30) / 60;
    if (minutes < 60) {
        return "about " + std::to_string(minutes) + " min left";
    }
    const std::string rest = std::to_string(minutes % 60);
    return "about " + std::to_string(minutes / 60) + " h " + (rest.size() < 2 ? "0" + rest : rest) + " min left";
}

std::string RunProgress::wait_text() const
{
    switch (m_wait) {
    case RunWait::Continue:
        return "Waiting for Continue";
    case RunWait::ChatLimit:
        return "Waiting for the chat limit";
    case RunWait::RobotCheck:
        return "Waiting for the robot check to be answered";
    case RunWait::SignIn:
        return "Waiting for sign-in to the store";
    case RunWait::None:
        break;
    }
    return {};
}

std::string RunProgress::short_text() const
{
    // Here a wait takes the place of the position, whereas text() shows both.
    if (m_wait == RunWait::Continue) {
        return "Press Continue";
    }
    if (m_wait == RunWait::ChatLimit) {
        return "Chat limit wait";
    }
    if (m_wait == RunWait::RobotCheck) {
        return "Robot check";
    }
    if (m_wait == RunWait::SignIn) {
        return "Sign in";
    }
    if (m_mode == Mode::Idle || m_page <= 0) {
        return {};
    }
    std::string text =
        (m_mode == Mode::LinkPages ? "list " : "") + std::to_string(m_page) + "/" + std::to_string(m_page_count);
    if (const auto left = seconds_left()) {
        if (*left < 60) {
            text += ", <1 min";
        } else {
            const std::int64_t minutes = (*left + 30) / 60;
            text += minutes < 60 ? ", " + std::to_string(minutes) + " min"
                                 : ", " + std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60);
        }
    }
    return text;
}

std::string RunProgress::text() const
{
    const std::string wait = wait_text();
    std::string where;
    if (m_mode == Mode::Pages && m_page > 0) {
        where = "Page " + std::to_string(m_page) + " of " + std::to_string(m_page_count);
        // texts_started leaves m_text at 0 until the first request, hence the minimum of 1 in the
        // text.
        if (m_text_count > 0) {
            where += ", texts " + std::to_string(std::max(m_text, 1)) + " of " + std::to_string(m_text_count);
        } else if (m_slot > 0) {
            where += ", product " + std::to_string(m_slot) + " of " + std::to_string(m_slot_count);
        }
    } else if (m_mode == Mode::LinkPages && m_page > 0) {
        where = "Best-seller page " + std::to_string(m_page) + " of " + std::to_string(m_page_count);
    }
    // A wait outside any page is shown alone; with no wait either, the text is empty.
    if (where.empty()) {
        return wait;
    }
    if (const auto left = seconds_left()) {
        where += ", " + time_left_text(*left);
    }
    return wait.empty() ? where : wait + ": " + where;
}

void RunProgress::show()
{
    if (m_form == nullptr) {
        return;
    }
    // Idle sends -1 in place of a position. A wait while idle is still shown.
    if (m_mode == Mode::Idle && m_wait == RunWait::None) {
        m_form->show_progress("", "", -1);
        return;
    }
    // The bar runs from 0 to 1000, so 0.375 becomes 375.
    m_form->show_progress(short_text(), text(), static_cast<int>(std::lround(fraction() * 1000.0)));
}

} // namespace qf
