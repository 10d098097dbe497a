/*
 * Keeps the window's controls as values in maps keyed by name and drives time for the code that
 * waits on the window. A delay moves the virtual clock, the one-second timer and the scheduled
 * events forward tick by tick, while do_events runs events without moving time. A quit request
 * only sets a flag; waits and dialogs turn it into a QuitRequested exception after the test's
 * callbacks have run.
 */
#include "fakes/fake_form.h"

#include <utility>

namespace qf::test {

FakeForm::FakeForm(FakeClock& clock, int tick_ms) : m_clock(clock), m_tick_ms(tick_ms)
{
    // The window's defaults.
    const std::pair<controls::TextBox, const char*> texts[] = {
        {controls::PriceLinkText, "Check price here"},
        {controls::SmallImageHeight, "135"},
        {controls::BigImageHeight, "300"},
        {controls::PagesToBuild, "1"},
        {controls::CurrentPage, "0"},
        {controls::PostIdStart, "250"},
        {controls::AmazonCountry, "www.amazon.com"},
        {controls::ProductCount, "5"},
        {controls::CurrentProduct, "0"},
        {controls::GeneralSubject, "Bluetooth Headphones"},
        {controls::CurrentProductLink, "0"},
        {controls::ProductLinkCount, "5"},
        {controls::AmazonStartUrl,
         "https://www.amazon.com/Best-Sellers-Portable-Bluetooth-Speakers/zgbs/electronics/16700224031"},
        {controls::ApiKey, ""},
        {controls::LinkPageLimit, "10"},
        {controls::ChatWaitSeconds, "0"},
    };
    for (const auto& [box, value] : texts) {
        m_texts[std::string(box.name)] = value;
    }
    const std::pair<controls::Toggle, bool> toggles[] = {
        {controls::ContinueBuild, false}, {controls::GetLinksOnly, false}, {controls::LimitTitleFirstComma, true},
        {controls::UseChatGpt, true},     {controls::ChatGptApi, false},   {controls::ChatGptFree, true},
    };
    for (const auto& [toggle, on] : toggles) {
        m_checked[std::string(toggle.name)] = on;
    }
    for (const controls::CommandButton button : controls::AllCommandButtons) {
        m_enabled[std::string(button.name)] = true;
    }
}

std::string FakeForm::text(controls::TextBox box) const
{
    const auto found = m_texts.find(box.name);
    return found == m_texts.end() ? std::string() : found->second;
}

void FakeForm::set_text(controls::TextBox box, const std::string& value)
{
    m_texts[std::string(box.name)] = value;
}

// A toggle that was never set reads as off.
bool FakeForm::checked(controls::Toggle control) const
{
    const auto found = m_checked.find(control.name);
    return found != m_checked.end() && found->second;
}

// Switching one option on switches the other off, but switching one off leaves the other alone, so
// both can be off.
void FakeForm::set_checked(controls::Toggle control, bool on)
{
    m_checked[std::string(control.name)] = on;
    // Option buttons form one group.
    if (on && control == controls::ChatGptApi) {
        m_checked[std::string(controls::ChatGptFree.name)] = false;
    } else if (on && control == controls::ChatGptFree) {
        m_checked[std::string(controls::ChatGptApi.name)] = false;
    }
}

void FakeForm::set_enabled(controls::CommandButton button, bool enabled)
{
    // Unlike a text or toggle, a button missing from the constructor's list is ignored, not added;
    // all_buttons_enabled therefore covers just that list.
    const auto found = m_enabled.find(button.name);
    if (found != m_enabled.end()) {
        found->second = enabled;
    }
}

bool FakeForm::is_enabled(controls::CommandButton button) const
{
    const auto found = m_enabled.find(button.name);
    return found != m_enabled.end() && found->second;
}

void FakeForm::set_all_buttons_enabled(bool enabled)
{
    for (auto& entry : m_enabled) {
        entry.second = enabled;
    }
}

bool FakeForm::all_buttons_enabled() const
{
    for (const auto& entry : m_enabled) {
        if (!entry.second) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> FakeForm::log_messages() const
{
    std::vector<std::string> messages;
    for (const auto& item : m_log) {
        // Cuts at the first blank only: "12 All good" gives "All good", and an item without a
        // blank is kept whole.
        const auto blank = item.find(' ');
        messages.push_back(blank == std::string::npos ? item : item.substr(blank + 1));
    }
    return messages;
}

void FakeForm::check_quit() const
{
    if (m_quit) {
        throw QuitRequested{};
    }
}

void FakeForm::run_events()
{
    ++m_event_runs;
    // Starts again from the earliest entry each time, because an event may schedule others; one
    // added for a tick already reached still runs in this pass.
    for (auto due = m_scheduled.begin(); due != m_scheduled.end() && due->first <= m_ticks; due = m_scheduled.begin()) {
        auto event = std::move(due->second);
        // Erased before it runs, so an event that itself waits and comes back here is not run
        // twice.
        m_scheduled.erase(due);
        event();
    }
    if (m_on_events) {
        m_on_events();
    }
}

// The clock moves before the callbacks run, so they see the new time. With 10 ms ticks, delay(100)
// advances 1000 ms; zero ticks do nothing, not even the quit check.
void FakeForm::delay(int ticks)
{
    for (int tick = 0; tick < ticks; ++tick) {
        m_clock.advance_ms(m_tick_ms);
        ++m_ticks;
        if (m_timer1_enabled) {
            m_timer_ms += m_tick_ms;
            if (m_timer_ms >= 1000) {
                // Keeps the remainder so that the timer does not drift: with 300 ms ticks it fires
                // at 1200 ms and carries 200 over.
                m_timer_ms -= 1000;
                if (m_timer1) {
                    m_timer1();
                }
            }
        }
        run_events();
        check_quit();
    }
}

void FakeForm::do_events()
{
    run_events();
    check_quit();
}

void FakeForm::message_box(const std::string& text)
{
    m_dialogs.push_back({text, false});
    if (m_on_dialog) {
        m_on_dialog(m_dialogs.back());
    }
    check_quit();
}

// The callback runs before the answer queue is read, so it can still queue the answer to this very
// question. A quit leaves the queue untouched.
bool FakeForm::ask_yes_no(const std::string& text)
{
    m_dialogs.push_back({text, true});
    if (m_on_dialog) {
        m_on_dialog(m_dialogs.back());
    }
    check_quit();
    if (m_answers.empty()) {
        return true;
    }
    const bool yes = m_answers.front();
    m_answers.pop_front();
    return yes;
}

} // namespace qf::test
