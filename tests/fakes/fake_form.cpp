#include "fakes/fake_form.h"

namespace qf::test {

const std::vector<std::string>& FakeForm::command_buttons()
{
    static const std::vector<std::string> buttons = {"Command1", "Command2",  "Command3",  "Command4",  "Command5",
                                                     "Command7", "Command9", "Command11", "Command12", "Command23"};
    return buttons;
}

FakeForm::FakeForm(FakeClock& clock, int tick_ms) : m_clock(clock), m_tick_ms(tick_ms)
{
    m_texts = {
        {"Text1", "Check price here"},
        {"Text2", "135"},
        {"Text3", "300"},
        {"Text4", "1"},
        {"Text5", "0"},
        {"Text6", "250"},
        {"Text7", "www.amazon.com"},
        {"Text20", "5"},
        {"Text21", "0"},
        {"Text22", "Bluetooth Headphones"},
        {"Text23", "0"},
        {"Text24", "5"},
        {"Text25", "https://www.amazon.com/Best-Sellers-Portable-Bluetooth-Speakers/zgbs/electronics/16700224031"},
        {"Text29", ""},
        {"Text32", "10"},
        {"Text50", "0"},
    };
    m_checked = {{"Check1", false}, {"Check2", false}, {"Check3", true},
                 {"Check8", true},  {"Option1", false}, {"Option2", true}};
    for (const auto& button : command_buttons()) {
        m_enabled[button] = true;
    }
}

std::string FakeForm::text(std::string_view control) const
{
    const auto found = m_texts.find(control);
    return found == m_texts.end() ? std::string() : found->second;
}

void FakeForm::set_text(std::string_view control, const std::string& value)
{
    m_texts[std::string(control)] = value;
}

bool FakeForm::checked(std::string_view control) const
{
    const auto found = m_checked.find(control);
    return found != m_checked.end() && found->second;
}

void FakeForm::set_checked(std::string_view control, bool on)
{
    m_checked[std::string(control)] = on;
    // Option buttons form one group.
    if (on && control == "Option1") {
        m_checked["Option2"] = false;
    } else if (on && control == "Option2") {
        m_checked["Option1"] = false;
    }
}

void FakeForm::set_enabled(std::string_view button, bool enabled)
{
    const auto found = m_enabled.find(button);
    if (found != m_enabled.end()) {
        found->second = enabled;
    }
}

bool FakeForm::is_enabled(std::string_view button) const
{
    const auto found = m_enabled.find(button);
    return found != m_enabled.end() && found->second;
}

void FakeForm::disable_all_ctrls(bool enabled)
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
    for (auto due = m_scheduled.begin(); due != m_scheduled.end() && due->first <= m_ticks;
         due = m_scheduled.begin()) {
        auto event = std::move(due->second);
        m_scheduled.erase(due);
        event();
    }
    if (m_on_events) {
        m_on_events();
    }
}

void FakeForm::delay(int ticks)
{
    for (int tick = 0; tick < ticks; ++tick) {
        m_clock.advance_ms(m_tick_ms);
        ++m_ticks;
        if (m_timer1_enabled) {
            m_timer_ms += m_tick_ms;
            if (m_timer_ms >= 1000) {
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
