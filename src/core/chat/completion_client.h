#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace qf {

class ActivityLog;
class Form;
class HttpClient;

// The completion endpoint's path on the API host (the host comes from addresses.txt).
inline constexpr const char* CompletionPath = "/v1/completions";
inline constexpr const char* CompletionModel = "gpt-3.5-turbo-instruct";
// What the service answers when the key is wrong, and when the account has no credit left.
inline constexpr const char* KeyRejectedText = "Incorrect API key provided:";
inline constexpr const char* QuotaExceededText =
    "You exceeded your current quota, please check your plan and billing details.";

// `text` as the inside of a JSON string: quotation mark, reverse solidus and the control characters
// escaped, every other byte (UTF-8 letters included) as it is.
std::string json_escape(std::string_view text);

// The request body: exactly the members model, prompt and max_tokens, in this order, without blanks.
std::string completion_request_body(std::string_view prompt);

// The completion cut out of a response body by its member names, without decoding the JSON.
struct CompletionCut
{
    enum class Kind {
        NoText,  // no "text": member
        NoIndex, // no "index": member after it
        Cut,
    };
    Kind kind = Kind::NoText;
    std::string after_text; // everything after "text": (empty for NoText)
    std::string working;    // what stands between "text": and "index": (Cut only)
};
CompletionCut cut_completion(std::string_view response);

// A cut shorter than this is not a completion but a frame around an empty or nearly empty one.
inline constexpr std::size_t ShortCutLength = 10;

// Trims the JSON frame around a cut completion: head passes, then tail passes (a tail pass that
// removes a closing escaped line break goes back to the head passes). Escapes inside the reply stay
// as they are. `pause` runs at the start of every pass (the program lets the window breathe there).
// Returns the reply; empty when nothing survived the trimming.
std::string trim_completion(std::string working, const std::function<void()>& pause = {});

// Whether the service says the key is wrong.
bool key_rejected(std::string_view body);

// What one response body would lead to in a call, as far as the body alone decides it.
struct ResponseVerdict
{
    enum class Outcome {
        Reply,         // `reply` is returned
        Stop,          // quota exhausted: "STOP-NOWNOW"
        Empty,         // no completion text: "" is returned
        EmptyResponse, // adds to the empty-response count and sends again
        ShortText,     // adds to the short-text count and sends again
        NothingLeft,   // the trimming left nothing: sent again without counting
    };
    Outcome outcome = Outcome::Empty;
    std::string reply;
    bool key_rejected = false; // the "API is incorrect, please check" box is shown on the way
    CompletionCut cut;         // the completion cut out of the body (not for EmptyResponse and Stop)
};

// What the client does while a body is judged: `kept` sees the cut of a body that is neither empty nor a
// quota answer, before the trimming; `pause` runs at the start of every trimming pass.
struct JudgingSteps
{
    std::function<void(const CompletionCut&)> kept;
    std::function<void()> pause;
};

// The one decision over a response body, for the client, quillforge-inspect and the tests alike: empty,
// quota exhausted, no completion text, too short, trimmed to nothing, or the reply.
ResponseVerdict judge_response(std::string_view body, const JudgingSteps& steps = {});

struct CompletionOptions
{
    // Scheme, host and optional port of the API, as in addresses.txt; the path is CompletionPath.
    std::string api_host = "https://api.openai.com";
    std::chrono::seconds connect_timeout{30};
    // A request that receives no byte for this long counts as a failed send.
    std::chrono::seconds stall_timeout{120};
    std::size_t max_body_bytes = 16u * 1024u * 1024u;
};

// The back-end on the OpenAI completion API. The API key is the text of Text29 when a call starts; it
// goes into the Authorization header only, and is masked in anything the client keeps or shows.
class CompletionClient
{
public:
    CompletionClient(Form& form, ActivityLog& log, HttpClient& http, std::filesystem::path app_folder,
                     CompletionOptions options = {});

    // Sends `prompt` and returns the completion with its inner escapes kept (a line break stays the two
    // characters \n), "" when the response has no completion text (a rejected key too), or "STOP-NOWNOW"
    // when the quota is exhausted. The fourth empty response, or the fourth too-short completion, shows
    // two message boxes and closes the program as Quit does: QuitRequested leaves the call. Shows the
    // prompt in Text27 and the reply in Text26; waits only through the form.
    std::string ask_chat_api(const std::string& prompt);

    // Attempts with an empty response, and with a too-short completion, that are sent again; one more
    // closes the program.
    static constexpr int EmptyResponseRetries = 3;
    static constexpr int ShortTextRetries = 3;
    // Resends after a completion that the trimming emptied. The service can keep answering with an
    // empty completion; one more counts as the last too-short completion.
    static constexpr int NothingLeftResends = 10;

private:
    [[noreturn]] void give_up(const char* first, const char* second);

    Form& m_form;
    ActivityLog& m_log;
    HttpClient& m_http;
    std::filesystem::path m_app_folder;
    CompletionOptions m_options;
};

// Test Chat API (Command12): one call with a fixed prompt, the buttons locked meanwhile, and a box
// when nothing came back. The panes stay visible with the prompt and the reply.
void test_chat_api(Form& form, CompletionClient& client);

} // namespace qf
