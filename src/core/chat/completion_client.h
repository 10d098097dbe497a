#pragma once

#include "core/net/busy_service.h"
#include "core/ports/http.h"
#include "core/run/run_fields.h"
#include "core/settings/extra_settings.h"

#include <chrono>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

class ActivityLog;
class Form;

// The completion endpoint's path on the API host (the host comes from addresses.txt).
inline constexpr const char* CompletionPath = "/v1/completions";
// The chat completions endpoint's path, which OpenAI and compatible services (local ones too) answer.
inline constexpr const char* ChatCompletionPath = "/v1/chat/completions";
inline constexpr const char* CompletionModel = "gpt-3.5-turbo-instruct";
// What the service answers when the key is wrong, and when the account has no credit left.
inline constexpr const char* KeyRejectedText = "Incorrect API key provided:";
inline constexpr const char* QuotaExceededText =
    "You exceeded your current quota, please check your plan and billing details.";

// `text` as the inside of a JSON string: quotation mark, reverse solidus and the control characters
// escaped, every other byte (UTF-8 letters included) as it is.
std::string json_escape(std::string_view text);

// The request body: exactly the members model, prompt and max_tokens, in this order, without blanks.
std::string completion_request_body(std::string_view prompt, std::string_view model = CompletionModel);
// The chat completions request: model, one user message holding the prompt, and max_tokens 1000.
std::string chat_request_body(std::string_view prompt, std::string_view model);

// The completion of a response body read as JSON: choices[0].text from the completion endpoint,
// choices[0].message.content from the chat completions endpoint.
struct CompletionText
{
    bool found = false;  // false: no JSON, or no such string in it
    std::string text;    // the decoded string, every character as the model wrote it
    std::string as_sent; // the string as JSON writes it, quotes and escapes included (for the log)
};
CompletionText completion_text(std::string_view response, ApiEndpoint endpoint = ApiEndpoint::Completions);

// Which endpoint wrote a body, told by its shape: a choice holding a "message" is a chat completions
// answer; anything else is read as a completion answer.
ApiEndpoint endpoint_of(std::string_view response);

// The "model" member of an answer of either endpoint: the model that wrote it. nullopt without one.
std::optional<std::string> answering_model(std::string_view response);

// A reply of fewer characters than this is not an answer but an empty or nearly empty completion.
inline constexpr std::size_t ShortTextLength = 10;

// The reply as the run stores it, made of a decoded completion: without the blanks and line breaks around
// it and without a pair of quotes around the whole of it (a title the model quoted); every other character
// as the model wrote it, each line break as the two characters \n. Empty when nothing is left.
std::string trim_completion(std::string_view text);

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
    CompletionText completion; // the completion read from the body (not for EmptyResponse and Stop)
};

// What the client does while a body is judged: `kept` sees the completion of a body that is neither empty
// nor a quota answer, before the trimming; `pause` runs once before the trimming.
struct JudgingSteps
{
    std::function<void(const CompletionText&)> kept;
    std::function<void()> pause;
};

// The one decision over a response body, for the client, quillforge-inspect and the tests alike: empty,
// quota exhausted, no completion text, too short, trimmed to nothing, or the reply.
ResponseVerdict judge_response(std::string_view body, const JudgingSteps& steps = {},
                               ApiEndpoint endpoint = ApiEndpoint::Completions);

struct CompletionOptions
{
    // Scheme, host and optional port of the API, as in addresses.txt; the path is CompletionPath.
    std::string api_host = "https://api.openai.com";
    std::chrono::seconds connect_timeout{30};
    // A request that receives no byte for this long counts as a failed send.
    std::chrono::seconds stall_timeout{120};
    std::size_t max_body_bytes = 16u * 1024u * 1024u;
    // The endpoint kind, model and address chosen in the settings, read at every call; none gives the
    // defaults (the completion endpoint, its model, api_host).
    std::function<ExtraSettings()> settings{};
    // Seconds since 1970 UTC, for a Retry-After given as a date; none reads the system clock.
    std::function<std::time_t()> now{};
    // Keeps the window's fields (prefs.txt) before a call gives up and ends what it serves.
    std::function<void()> save_fields{};
};

// The back-end on the OpenAI completion API. The API key is the text of Text29 when a call starts; it
// goes into the Authorization header only, and is masked in anything the client keeps or shows.
class CompletionClient
{
public:
    CompletionClient(Form& form, ActivityLog& log, HttpClient& http, std::filesystem::path app_folder,
                     CompletionOptions options = {});

    // Sends `prompt` and returns the completion as trim_completion stores it (a line break as the two
    // characters \n), "" when a successful response has no completion text, or "STOP-NOWNOW" when the
    // quota is exhausted or the call gives up. It gives up at the fourth empty response (no answer at all
    // included) or the fourth too-short completion, with two message boxes, and at once when the service
    // refuses the request (a status of 400 or more without a completion: a rejected key, a wrong address
    // or model). Giving up logs the cause (the status and the service's own message, or the transfer's
    // failure), saves the fields through `save_fields` and ends the run, never the program. Shows the
    // prompt in Text27 and the reply in Text26; waits only through the form.
    //
    // A busy service (429 or 503) is waited out as it asks (Retry-After, else 2, 4, 8... s, at most
    // 60 s a wait and 10 waits a request), the seconds shown in the log and in Text50, and then asked
    // again; these waits are not failed attempts. Stop Build during such a wait ends the call with
    // "STOP-NOWNOW" after logging "Stop build exited..".
    std::string ask_chat_api(const std::string& prompt);

    // The replies to several prompts, in their order, each call as ask_chat_api makes it but their
    // requests in flight together (a busy answer holds all of them up). A "STOP-NOWNOW" ends the list,
    // after the replies of the prompts before the first one left without a reply.
    std::vector<std::string> ask_chat_api_all(const std::vector<std::string>& prompts);

    // "Requests at a time" of the settings, 1 to 8.
    int requests_at_a_time() const;

    // Whether a call needs a key in Text29: always, unless the settings name a service address of the
    // user's own (a local model server may take requests without one).
    bool needs_key() const;
    // Whether the last call gave up (its "STOP-NOWNOW" is no quota answer).
    bool gave_up() const { return m_gave_up; }
    // The model named by the last answer that carried one ("" before any).
    const std::string& last_answering_model() const { return m_last_model; }

    // Attempts with an empty response, and with a too-short completion, that are sent again; one more
    // closes the program.
    static constexpr int EmptyResponseRetries = 3;
    static constexpr int ShortTextRetries = 3;
    // Resends after a completion that the trimming emptied. The service can keep answering with an
    // empty completion; one more counts as the last too-short completion.
    static constexpr int NothingLeftResends = 10;

private:
    // One prompt's call: its request and what it has seen so far.
    struct Call
    {
        std::string prompt;
        std::string key;
        ApiEndpoint endpoint = ApiEndpoint::Completions;
        HttpRequest request;
        std::string response; // the last body that could be read, the key masked
        int empty_responses = 0;
        int short_texts = 0;
        int nothing_left = 0;
        BusyServiceWaits busy;
        std::string last_failure; // why the last attempt gave nothing, as exchange_failure words it
    };

    // Logs `cause`, saves the fields, shows the boxes that are given and returns "STOP-NOWNOW".
    std::string give_up(const std::string& cause, const char* first, const char* second);
    ExtraSettings settings() const;
    HttpRequest request_for(const std::string& prompt, const ExtraSettings& chosen, const std::string& key) const;
    // Sends the calls' requests, waiting out busy answers; nullopt when Stop Build ended a wait
    // (`stop_counts` false ignores a Stop left over from before the call).
    std::optional<std::vector<HttpResponse>> send_waiting_out_busy(std::vector<Call*>& calls, bool stop_counts);
    // What one answer makes of a call: its reply (a text, "" or "STOP-NOWNOW"), or nullopt to send again.
    // `paced`: 10 ticks of pause before the trimming, as for a single request.
    std::optional<std::string> take_answer(Call& call, const HttpResponse& answer, bool paced);

    Form& m_form;
    ActivityLog& m_log;
    HttpClient& m_http;
    std::filesystem::path m_app_folder;
    CompletionOptions m_options;
    std::string m_last_model;
    bool m_gave_up = false;
};

// Test Chat API (Command12): one call with a fixed prompt to the chosen endpoint and model, the buttons
// locked meanwhile but Quit, and a box when nothing came back (the call gave up included). The panes stay visible with
// the prompt and the reply. With `log`, a reply is followed by a line naming the model that answered. The key field
// empty where the client needs a key: the message that names the field, telling the user to press `command` again once
// the key is in; nullopt when calls may go.
std::optional<FieldProblem> empty_key_problem(const Form& form, const CompletionClient& client,
                                              std::string_view command);

// With the key field empty where a key is needed, nothing is sent: a message names the field and the
// cursor is put in it.
void test_chat_api(Form& form, CompletionClient& client, ActivityLog* log = nullptr);

} // namespace qf
