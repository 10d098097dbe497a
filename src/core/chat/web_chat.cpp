#include "core/chat/web_chat.h"

#include "core/chat/chat.h"
#include "core/files/line_file.h"
#include "core/files/working_files.h"
#include "core/ports/browser.h"
#include "core/ports/form.h"
#include "core/ports/page_scripts.h"
#include "core/run/activity_log.h"
#include "core/run/session_state.h"
#include "core/text/strings.h"

#include <system_error>

namespace qf {

namespace {

constexpr const char* BeforeSendingFile = files::ChatBeforeSending;
constexpr const char* ReplyPageFile = files::ChatReplyPage;
constexpr const char* StartChat = "startchat";
constexpr const char* ChatPageDoesNotLoad = "The ChatGPT page does not load, please check the connection. Exiting..";
// The limit waits end by overtime: seconds counted after the first 3000 of a wait.
constexpr int OvertimeSeconds = 100;
constexpr int LastWaitSecond = 10000;
constexpr int OvertimeAfterSeconds = 3000;

std::uintmax_t file_length(const std::filesystem::path& file)
{
    std::error_code error;
    const std::uintmax_t length = std::filesystem::file_size(file, error);
    return error ? 0 : length;
}

// Keeps Timer1 from running on when a wait is left by Quit.
class TimerGuard
{
public:
    explicit TimerGuard(Form& form) : m_form(form) { m_form.set_timer1_enabled(true); }
    ~TimerGuard() { m_form.set_timer1_enabled(false); }
    TimerGuard(const TimerGuard&) = delete;
    TimerGuard& operator=(const TimerGuard&) = delete;

private:
    Form& m_form;
};

} // namespace

ChatPageMarkers find_chat_markers(std::string_view page)
{
    ChatPageMarkers markers;
    for (const char* marker : chat_markers::StartPage) {
        markers.start_page = markers.start_page || contains(page, marker);
    }
    markers.login = contains(page, chat_markers::Login);
    markers.hourly_limit = contains(page, chat_markers::HourlyLimit);
    markers.red_error_box = contains(page, chat_markers::RedErrorBox);
    return markers;
}

std::optional<WebReplyCut> cut_web_reply(std::string_view page)
{
    const std::size_t element = page.find(chat_markers::ReplyElement);
    if (element == std::string_view::npos) {
        return std::nullopt;
    }
    // The class list and the five characters after it: the end of the attribute and the opening
    // paragraph tag.
    constexpr std::size_t Skipped = 62;
    const std::string_view rest = element + Skipped < page.size() ? page.substr(element + Skipped) : std::string_view();
    // A quote among the first nine characters belongs to the reply's first words; the search skips it.
    const std::size_t quote = rest.find('"', 9);
    if (quote == std::string_view::npos) {
        return std::nullopt;
    }
    WebReplyCut cut;
    cut.kept = std::string(rest.substr(0, quote + 1));
    cut.reply = replace_all(cut.kept, "\"", "");
    return cut;
}

std::string prompt_script(std::string_view prompt)
{
    return page_scripts::set_prompt_box(script_literal(prompt));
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
            if (find_chat_markers(read_page()).start_page) {
                return true;
            }
            // A large reply page from before means the chat works; its start page may just look different.
            if (file_length(last_reply_page) > LargeReplyPageBytes) {
                return true;
            }
            if (polls > 10) {
                break;
            }
            m_form.delay(50);
        }
    }
}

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
        m_form.delay(10);
        if (m_session.chat_wait_overtime > OvertimeSeconds) {
            m_log.lp1(tag + " checkgpttime=" + std::to_string(m_session.chat_wait_overtime));
            m_session.chat_wait_overtime = 0;
            m_form.set_timer1_enabled(false);
            m_log.lp1("Goto chatagain " + tag);
            return true;
        }
    }
}

std::string WebChat::ask_chat_web(const std::string& prompt, const std::string& mode)
{
    const bool new_chat = mode == StartChat;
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
        m_browser.run_script(page_scripts::FocusPromptBox);
        m_form.delay(1);
        m_browser.run_script(page_scripts::SelectPromptBox);
        m_form.delay(1);
        m_browser.run_script(prompt_script(prompt));
        m_form.delay(5);
        m_browser.focus_main_window();
        m_form.delay(1);
        m_browser.focus_browser();
        m_form.delay(1);
        // A real key press makes the page's own input handling take up the prompt that the script set.
        m_browser.send_key('-');
        m_form.delay(20);
        m_log.lp1("Saving html file");
        const std::string before_sending = read_page();
        write_snapshot(m_session.app_folder / BeforeSendingFile, before_sending);
        if (contains(before_sending, chat_markers::Login)) {
            m_form.message_box("Are you logged in? Exiting..");
            return ChatStop;
        }
        m_form.delay(50);
        m_browser.run_script(page_scripts::PressSend);
        m_form.delay(100);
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
        write_snapshot(m_session.app_folder / ReplyPageFile, reply_page);

        if (contains(reply_page, chat_markers::HourlyLimit) && sit_out_limit("11")) {
            continue;
        }
        if (contains(reply_page, chat_markers::RedErrorBox) && sit_out_limit("22")) {
            continue;
        }

        m_session.chat_wait_seconds = 0;
        const std::optional<WebReplyCut> cut = cut_web_reply(reply_page);
        if (!cut) {
            return ChatNoResponse;
        }
        m_log.lp1(cut->kept);
        return cut->reply;
    }
}

} // namespace qf
