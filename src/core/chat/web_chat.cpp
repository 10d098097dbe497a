#include "core/chat/web_chat.h"

#include "core/chat/chat.h"
#include "core/files/line_file.h"
#include "core/files/working_files.h"
#include "core/ports/browser.h"
#include "core/ports/form.h"
#include "core/ports/page_scripts.h"
#include "core/run/activity_log.h"
#include "core/run/session_state.h"
#include "core/text/html_text.h"
#include "core/text/markup.h"
#include "core/text/strings.h"

#include <algorithm>
#include <iterator>
#include <system_error>

namespace qf {

namespace {

// Both snapshot files sit in the program folder and are rewritten on each send; the reply page is
// read back as a size by open_new_chat.
constexpr const char* BeforeSendingFile = files::ChatBeforeSending;
constexpr const char* ReplyPageFile = files::ChatReplyPage;
// Compared exactly with the mode argument; any other text continues in the chat on screen.
constexpr const char* StartChat = "startchat";
constexpr const char* ChatPageDoesNotLoad = "The ChatGPT page does not load, please check the connection. Exiting..";
// The limit waits end by overtime: seconds counted after the first 3000 of a wait.
constexpr int OvertimeSeconds = 100;
// A wait that reaches this second gives up: sit_out_limit returns false and the caller goes on
// with the page it already holds.
constexpr int LastWaitSecond = 10000;
// Starting from zero, tick 3001 is the first to count as overtime and tick 3101 brings overtime to
// 101, which exceeds OvertimeSeconds and ends the wait.
constexpr int OvertimeAfterSeconds = 3000;

// Keeps Timer1 from running on when a wait is left by Quit.
class TimerGuard
{
public:
    // Starting the timer here ties it to the guard's scope, so the handler must be installed
    // before the guard is created. Copying is deleted because a second guard's destructor would
    // stop the timer in the middle of a wait.
    explicit TimerGuard(Form& form) : m_form(form) { m_form.set_timer1_enabled(true); }
    ~TimerGuard() { m_form.set_timer1_enabled(false); }
    TimerGuard(const TimerGuard&) = delete;
    TimerGuard& operator=(const TimerGuard&) = delete;

private:
    Form& m_form;
};

} // namespace

// Fills every field, so the result passes the completeness check that read_web_chat_markers
// applies to a file.
WebChatMarkers WebChatMarkers::shipped()
{
    WebChatMarkers markers;
    markers.start_page.assign(std::begin(chat_markers::StartPage), std::end(chat_markers::StartPage));
    markers.login = chat_markers::Login;
    markers.hourly_limit = chat_markers::HourlyLimit;
    markers.red_error_box = chat_markers::RedErrorBox;
    markers.reply_element = {chat_markers::ReplyElement, chat_markers::ReplyElementDark};
    markers.prompt_box_id = "prompt-textarea";
    markers.send_script = page_scripts::PressSend;
    return markers;
}

// The id goes through script_literal because it can come from the markers file; pasted in raw, a
// quote in it would end the string inside the script.
std::string WebChatMarkers::focus_prompt_box_script() const
{
    return "document.getElementById(" + script_literal(prompt_box_id) + ").focus();";
}

std::string WebChatMarkers::select_prompt_box_script() const
{
    return "document.getElementById(" + script_literal(prompt_box_id) + ").select();";
}

// Assigns the whole value, so text left in the box is replaced rather than extended. ask_chat_web
// follows it with a real key press, because the assignment alone does not make the page take up
// the prompt.
std::string WebChatMarkers::prompt_script(std::string_view prompt) const
{
    return "document.getElementById(" + script_literal(prompt_box_id) + ").value = " + script_literal(prompt) + ";";
}

// The file is used whole or not at all. The markers start out empty rather than prefilled with the
// defaults, which is what lets the final check notice a missing key.
WebChatMarkersRead read_web_chat_markers(const std::filesystem::path& file)
{
    WebChatMarkersRead read;
    const std::string name = file.filename().string();
    // Overwrites whatever was parsed so far, so a file that fails halfway leaves no mix of its own
    // and built-in values. The lambda returns a copy of the result, ready to be returned by the
    // caller.
    auto broken = [&](const std::string& why) {
        read.markers = WebChatMarkers::shipped();
        read.problem = name + ": " + why + "; the built-in chat markers are used";
        return read;
    };
    const auto lines = read_lines(file);
    if (!lines) {
        return broken("not found");
    }
    WebChatMarkers& markers = read.markers;
    for (const std::string& line : *lines) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // Splitting at the first = lets values contain the character: "send-script=a=b" gives the
        // key "send-script" and the value "a=b". Neither side is trimmed, so a blank before the =
        // makes the key unknown.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            return broken("the line \"" + line + "\" has no =");
        }
        const std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        if (value.empty()) {
            return broken(key + " has no value");
        }
        // The two list keys collect one entry per line in file order. For the other keys a
        // repeated line replaces the earlier value.
        if (key == "start-page") {
            markers.start_page.push_back(std::move(value));
        } else if (key == "reply-element") {
            markers.reply_element.push_back(std::move(value));
        } else if (key == "login") {
            markers.login = std::move(value);
        } else if (key == "hourly-limit") {
            markers.hourly_limit = std::move(value);
        } else if (key == "red-error-box") {
            markers.red_error_box = std::move(value);
        } else if (key == "prompt-box-id") {
            markers.prompt_box_id = std::move(value);
        } else if (key == "send-script") {
            markers.send_script = std::move(value);
        } else {
            return broken("unknown key " + key);
        }
    }
    // Catches keys that never appeared; keys present without a value were already refused in the
    // loop.
    if (markers.start_page.empty() || markers.reply_element.empty() || markers.login.empty() ||
        markers.hourly_limit.empty() || markers.red_error_box.empty() || markers.prompt_box_id.empty() ||
        markers.send_script.empty()) {
        return broken("a marker is missing");
    }
    return read;
}

// Plain substring tests on the markup, independent of each other, so several flags can be set for
// one page. One matching start-page marker is enough.
ChatPageMarkers find_chat_markers(std::string_view page, const WebChatMarkers& markers)
{
    ChatPageMarkers found;
    for (const std::string& marker : markers.start_page) {
        found.start_page = found.start_page || contains(page, marker);
    }
    found.login = contains(page, markers.login);
    found.hourly_limit = contains(page, markers.hourly_limit);
    found.red_error_box = contains(page, markers.red_error_box);
    return found;
}

std::optional<WebReplyCut> cut_web_reply(std::string_view page, const WebChatMarkers& markers)
{
    // The first reply element of the page, whichever theme drew it.
    std::size_t element = std::string_view::npos;
    for (const std::string& classes : markers.reply_element) {
        element = std::min(element, page.find(classes));
    }
    if (element == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t tag_start = page.rfind('<', element);
    if (tag_start == std::string_view::npos) {
        return std::nullopt;
    }
    const auto opening = tag_at(page, tag_start);
    if (!opening || opening->closing || opening->end <= element) {
        return std::nullopt;
    }
    const std::string name = lower_ascii(opening->name);
    // The element runs to the end tag that closes it: elements of its own name inside it are counted.
    const std::size_t content = opening->end;
    std::size_t content_end = page.size();
    int depth = 1;
    for (std::size_t i = page.find('<', content); i != std::string_view::npos; i = page.find('<', i)) {
        const MarkupStep step = markup_step(page, i);
        if (step.tag && lower_ascii(step.tag->name) == name && !step.tag->self_closing) {
            depth += step.tag->closing ? -1 : 1;
            if (depth == 0) {
                content_end = i;
                break;
            }
        }
        i = step.end;
    }
    WebReplyCut cut;
    cut.kept = std::string(page.substr(content, content_end - content));
    cut.reply = escaped_line_breaks(html_text_lines(cut.kept));
    if (cut.reply.empty()) {
        return std::nullopt;
    }
    return cut;
}

std::string prompt_script(std::string_view prompt)
{
    return page_scripts::set_prompt_box(script_literal(prompt));
}

// Remembers the last problem so the same one is not logged at each call. A good read clears it, so
// a fault that returns later is logged again.
void WebChat::load_markers()
{
    WebChatMarkersRead read = read_web_chat_markers(m_session.app_folder / files::WebChatMarkers);
    if (!read.problem.empty() && read.problem != m_reported_problem) {
        m_log.lp1(read.problem);
    }
    m_reported_problem = read.problem;
    m_markers = std::move(read.markers);
}

WebChat::WebChat(Form& form, ActivityLog& log, Browser& browser, SessionState& session, std::string chat_app_address)
    : m_form(form), m_log(log), m_browser(browser), m_session(session), m_chat_app_address(std::move(chat_app_address))
{
}

std::string WebChat::read_page()
{
    return m_browser.eval_script(page_scripts::BodyMarkup);
}

bool WebChat::open_new_chat()
{
    const std::filesystem::path last_reply_page = m_session.app_folder / ReplyPageFile;
    for (int reloads = 0;; ++reloads) {
        if (reloads > StartPageReloads) {
            return false;
        }
        m_browser.set_zoom(0.4);
        m_browser.navigate(m_chat_app_address);
        m_form.delay(100);
        for (int polls = 1;; ++polls) {
            m_log.lp1("Saving chatGPT html file");
            if (find_chat_markers(read_page(), m_markers).start_page) {
                return true;
            }
            // A large reply page from before means the chat works; its start page may just look different.
            if (file_length(last_reply_page) > static_cast<long long>(LargeReplyPageBytes)) {
                return true;
            }
            if (polls > 10) {
                break;
            }
            m_form.delay(50);
        }
    }
}

// The timer is off while a tick is handled, so ticks do not overlap. Overtime grows along with the
// seconds once these pass the threshold; sit_out_limit watches both counters.
void WebChat::on_timer1()
{
    m_form.set_timer1_enabled(false);
    ++m_session.chat_wait_seconds;
    m_form.set_text(controls::ChatWaitSeconds, std::to_string(m_session.chat_wait_seconds));
    if (m_session.chat_wait_seconds > OvertimeAfterSeconds) {
        ++m_session.chat_wait_overtime;
    }
    m_form.set_timer1_enabled(true);
}

// The seconds are not set back when this returns true. If the limit shows again after the resend,
// the count continues from about 3101, each tick is overtime at once, and the next wait lasts
// about 101 ticks instead of 3101. This repeats until LastWaitSecond is reached, when false ends
// the retries.
bool WebChat::sit_out_limit(const std::string& tag)
{
    m_log.lp1("Limit reached wait 1hr");
    const RunProgress::Waiting waiting(m_log.progress(), RunWait::ChatLimit);
    m_form.set_timer1_handler([this] { on_timer1(); });
    TimerGuard timer(m_form);
    for (;;) {
        if (m_session.chat_wait_seconds >= LastWaitSecond) {
            return false;
        }
        // The counters change in the timer handler, not in this loop, so the wait must go through
        // the form's delay for them to advance.
        m_form.delay(10);
        if (m_session.chat_wait_overtime > OvertimeSeconds) {
            m_log.lp1(tag + " checkgpttime=" + std::to_string(m_session.chat_wait_overtime));
            // Set back so the next wait needs its full overtime again; a leftover count would end
            // it at its first check.
            m_session.chat_wait_overtime = 0;
            m_form.set_timer1_enabled(false);
            m_log.lp1("Goto chatagain " + tag);
            return true;
        }
    }
}

// Each pass of the loop is one complete send. A restart after no reaction or after a limit wait
// repeats everything from the top, including opening a fresh chat in "startchat" mode.
std::string WebChat::ask_chat_web(const std::string& prompt, const std::string& mode)
{
    load_markers();
    const bool new_chat = mode == StartChat;
    // Counts over the whole call and is not set back by a limit wait, so the fourth unchanged page
    // ends the call wherever it occurs.
    int no_change = 0;
    for (;;) {
        if (new_chat && !open_new_chat()) {
            m_form.message_box(ChatPageDoesNotLoad);
            return ChatStop;
        }

        m_log.lp1("Sending: " + prompt);
        m_form.delay(100);
        m_browser.focus_browser();
        m_form.delay(1);
        // Focus, selection and value are set in this order with delays between them, so the later
        // key press lands in the prompt box.
        m_browser.run_script(m_markers.focus_prompt_box_script());
        m_form.delay(1);
        m_browser.run_script(m_markers.select_prompt_box_script());
        m_form.delay(1);
        m_browser.run_script(m_markers.prompt_script(prompt));
        m_form.delay(5);
        m_browser.focus_main_window();
        m_form.delay(1);
        m_browser.focus_browser();
        m_form.delay(1);
        // A real key press makes the page's own input handling take up the prompt that the script set.
        m_browser.send_key('-');
        m_form.delay(20);
        m_log.lp1("Saving html file");
        // Read after the prompt is in place, because this text is also the baseline for judging
        // whether the send click changed the page. The login test comes before the click, so
        // nothing is sent to a page asking for a login.
        const std::string before_sending = read_page();
        write_snapshot(m_session.app_folder / BeforeSendingFile, before_sending);
        if (contains(before_sending, m_markers.login)) {
            m_form.message_box("Are you logged in? Exiting..");
            return ChatStop;
        }
        m_form.delay(50);
        m_browser.run_script(m_markers.send_script);
        m_form.delay(100);
        // Compares the whole body markup, so any difference at all counts as a reaction to the
        // click.
        if (read_page() == before_sending) {
            m_log.lp1("No change on GPTChat click");
            if (++no_change > NoChangeRestarts) {
                m_form.message_box("No change in response from ChatGPT, are you logged in? Exiting..");
                return ChatStop;
            }
            m_form.delay(100);
            continue;
        }

        // The reply is complete when the page has been found unchanged over a second four times; the
        // count is never set back, so a reply that pauses now and then ends the wait early.
        m_log.lp1("Start to wait");
        int stable = 0;
        for (;;) {
            const std::string first = read_page();
            m_form.delay(100);
            if (read_page() == first && ++stable > 3) {
                break;
            }
            m_log.lp1("Waiting to finish loading..");
        }
        m_form.delay(100);
        m_log.lp1("Completed loading..");
        m_log.lp1("Saving html file");
        const std::string reply_page = read_page();
        // Saved before the limit checks, so the file also records pages that showed a limit or an
        // error.
        write_snapshot(m_session.app_folder / ReplyPageFile, reply_page);

        // When the wait gives up, control falls through and the reply is cut from this same page.
        if (contains(reply_page, m_markers.hourly_limit) && sit_out_limit("11")) {
            continue;
        }
        if (contains(reply_page, m_markers.red_error_box) && sit_out_limit("22")) {
            continue;
        }

        // Reached once no further resend is due, so the next prompt's limit wait starts from zero
        // seconds.
        m_session.chat_wait_seconds = 0;
        const std::optional<WebReplyCut> cut = cut_web_reply(reply_page, m_markers);
        if (!cut) {
            return ChatNoResponse;
        }
        m_log.lp1(cut->reply);
        return cut->reply;
    }
}

} // namespace qf
