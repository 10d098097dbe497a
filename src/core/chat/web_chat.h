#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

class ActivityLog;
class Browser;
class Form;
struct SessionState;

// Texts of the ChatGPT web application's pages, compared exactly and case-sensitively.
namespace chat_markers {
inline constexpr const char* StartPage[] = {">Plan an itinerary<", ">Plan a trip<",
                                            ">Create a personal webpage for me<"};
inline constexpr const char* Login = "font-semibold\">Thanks for trying ChatGPT</p><p";
inline constexpr const char* HourlyLimit = "You've reached our limit of messages per hour.";
inline constexpr const char* RedErrorBox = "border-red-500 bg-red-500/10";
inline constexpr const char* ReplyElement = "markdown prose w-full break-words dark:prose-invert light";
// The same element while the application shows its dark theme.
inline constexpr const char* ReplyElementDark = "markdown prose w-full break-words dark:prose-invert dark";
} // namespace chat_markers

// The web chat application's markers and the scripts that act on its page. The program reads them from
// chat-markers.txt beside it, so that they can follow the application's changes without a new build.
struct WebChatMarkers
{
    std::vector<std::string> start_page;    // any of them: an empty new chat
    std::string login;                      // the page asks for a login
    std::string hourly_limit;               // the hourly message limit
    std::string red_error_box;              // the red error box, handled like the limit
    std::vector<std::string> reply_element; // class lists of the reply element, one for each theme
    std::string prompt_box_id;              // the id of the prompt box
    std::string send_script;                // presses the send button

    // The values the program is shipped with.
    static WebChatMarkers shipped();

    std::string focus_prompt_box_script() const;
    std::string select_prompt_box_script() const;
    // Puts `prompt` into the prompt box: a single-quoted literal in which backslash, single quote, carriage
    // return, line feed and the line and paragraph separators are escaped.
    std::string prompt_script(std::string_view prompt) const;

    bool operator==(const WebChatMarkers&) const = default;
};

struct WebChatMarkersRead
{
    WebChatMarkers markers;
    // Empty when the file was used; otherwise the log line saying why the shipped values are used.
    std::string problem;
};

// Reads the markers file: key=value lines, the keys start-page and reply-element given once per value;
// empty lines and lines starting with # are skipped. A missing file, an unknown key or a marker left
// without a value gives the shipped values and a problem.
WebChatMarkersRead read_web_chat_markers(const std::filesystem::path& file);

// Which of the markers a chat page holds.
struct ChatPageMarkers
{
    bool start_page = false;
    bool login = false;
    bool hourly_limit = false;
    bool red_error_box = false;
};
ChatPageMarkers find_chat_markers(std::string_view page, const WebChatMarkers& markers = WebChatMarkers::shipped());

// The reply read from a finished chat page: the first element whose class list holds one of the reply
// element's markers (either theme's, or those chat-markers.txt names), whole, up to the end tag that closes
// it. `kept` is its inner markup; `reply` its text as the page shows it: tags gone, character references
// decoded, blanks run together outside code blocks, one line for each paragraph, list item or code line,
// trimmed. Quotes, code and markup-like text are kept. The lines are joined as a completion's are: by the
// two characters "\n" (backslash and n), never by a real line break, so that a reply of several paragraphs
// is one entry of a-output.txt and the page assembly makes its line breaks as for the completion API's.
// nullopt when the page has no reply element or the element holds no text ("NORESPONSE").
struct WebReplyCut
{
    std::string kept;
    std::string reply;
};
std::optional<WebReplyCut> cut_web_reply(std::string_view page,
                                         const WebChatMarkers& markers = WebChatMarkers::shipped());

// The script that puts `prompt` into the prompt box: a single-quoted literal in which backslash, single
// quote, carriage return, line feed and the line and paragraph separators are escaped, so that the
// prompt arrives as it is.
std::string prompt_script(std::string_view prompt);

// The back-end on the ChatGPT web application in the embedded browser: opens a chat, types the prompt in
// by script, presses send, waits for the page to stand still, sits out the service's message limit and
// cuts the reply out of the page's markup.
class WebChat
{
public:
    // `chat_app_address` is ChatAppAddress from addresses.txt. The session's limit-wait counters are
    // shared with the build run, which sets the seconds back at its start.
    WebChat(Form& form, ActivityLog& log, Browser& browser, SessionState& session, std::string chat_app_address);

    // Sends `prompt` (into a new chat when `mode` is "startchat", else into the chat on screen) and
    // returns the reply cut from the page, "NORESPONSE" when the page held none, or "STOP-NOWNOW" after
    // telling the user that the page asks for a login, does not react to the send button or does not
    // load. Writes before_qq.html and a_qq.html into the program folder. Waits only through the form.
    //
    // The markers and scripts are read from chat-markers.txt in the program folder at every call; when it
    // is missing or broken the shipped values are used and the log says so once.
    std::string ask_chat_web(const std::string& prompt, const std::string& mode);

    // Unchanged pages after the send click that restart the call; one more gives up.
    static constexpr int NoChangeRestarts = 3;
    // Reloads of a start page that shows no marker; one more gives up.
    static constexpr int StartPageReloads = 20;
    // A last reply page larger than this lets the start-page wait end at once.
    static constexpr std::uintmax_t LargeReplyPageBytes = 80000;

private:
    bool open_new_chat();
    // The limit wait on Timer1; true when it ended by overtime and the prompt is to be sent again.
    bool sit_out_limit(const std::string& tag);
    void on_timer1();
    std::string read_page();
    void load_markers();

    Form& m_form;
    ActivityLog& m_log;
    Browser& m_browser;
    SessionState& m_session;
    std::string m_chat_app_address;
    WebChatMarkers m_markers = WebChatMarkers::shipped();
    std::string m_reported_problem;
};

} // namespace qf
