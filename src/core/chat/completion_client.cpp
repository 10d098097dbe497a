#include "core/chat/completion_client.h"

#include "core/chat/chat.h"
#include "core/files/line_file.h"
#include "core/files/working_files.h"
#include "core/net/failure_reason.h"
#include "core/ports/form.h"
#include "core/ports/http.h"
#include "core/run/activity_log.h"
#include "core/text/encoding.h"
#include "core/text/strings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

namespace qf {

namespace {

constexpr const char* TestChatPrompt = "What are the main headlines today?";
constexpr const char* ResponseFile = files::ApiResponse;
constexpr const char* AllResponsesFile = files::ApiResponsesCount;
constexpr const char* RepliesFile = files::ApiReplies;
// Shorter keys are not masked: masking a few letters would cut holes into the replies.
constexpr std::size_t MaskableKeyLength = 8;

std::string mask_key(std::string text, const std::string& key)
{
    if (key.size() < MaskableKeyLength) {
        return text;
    }
    return replace_all(std::move(text), key, "***");
}

} // namespace

std::string json_escape(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size() + 16);
    for (const char c : text) {
        switch (c) {
        case '"':
            escaped += "\\\"";
            break;
        case '\\':
            escaped += "\\\\";
            break;
        case '\b':
            escaped += "\\b";
            break;
        case '\f':
            escaped += "\\f";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                escaped += code;
            } else {
                escaped += c;
            }
        }
    }
    return escaped;
}

std::string completion_request_body(std::string_view prompt, std::string_view model)
{
    return "{\"model\":\"" + json_escape(model) + "\",\"prompt\":\"" + json_escape(prompt) + "\",\"max_tokens\":1000}";
}

std::string chat_request_body(std::string_view prompt, std::string_view model)
{
    return "{\"model\":\"" + json_escape(model) + "\",\"messages\":[{\"role\":\"user\",\"content\":\"" +
           json_escape(prompt) + "\"}],\"max_tokens\":1000}";
}

namespace {

// The answer read as JSON; a body that is not UTF-8 is read as Windows-1252, as every 8-bit text from outside.
nlohmann::json parsed_answer(std::string_view response)
{
    return nlohmann::json::parse(utf8_text(response), nullptr, false);
}

// The first element of the answer's "choices", when it is an object.
const nlohmann::json* first_choice(const nlohmann::json& answer)
{
    if (!answer.is_object()) {
        return nullptr;
    }
    const auto choices = answer.find("choices");
    if (choices == answer.end() || !choices->is_array() || choices->empty() || !(*choices)[0].is_object()) {
        return nullptr;
    }
    return &(*choices)[0];
}

// Blanks and line breaks: what the service puts around a completion and the reply leaves out.
constexpr std::string_view Blanks = " \t\r\n\f\v";

std::string_view trim_blanks_and_breaks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// The completion without the blanks and line breaks around it, and without a pair of quotes around the whole
// of it (a title the model quoted); a quote anywhere else is the model's own.
std::string_view trimmed_completion(std::string_view text)
{
    text = trim_blanks_and_breaks(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"' &&
        text.substr(1, text.size() - 2).find('"') == std::string_view::npos) {
        text = trim_blanks_and_breaks(text.substr(1, text.size() - 2));
    }
    return text;
}

} // namespace

CompletionText completion_text(std::string_view response, ApiEndpoint endpoint)
{
    CompletionText found;
    const nlohmann::json answer = parsed_answer(response);
    if (answer.is_discarded()) {
        return found;
    }
    const nlohmann::json* choice = first_choice(answer);
    if (choice == nullptr) {
        return found;
    }
    const nlohmann::json* text = nullptr;
    if (endpoint == ApiEndpoint::ChatCompletions) {
        const auto message = choice->find("message");
        if (message != choice->end() && message->is_object()) {
            if (const auto content = message->find("content"); content != message->end()) {
                text = &*content;
            }
        }
    } else if (const auto member = choice->find("text"); member != choice->end()) {
        text = &*member;
    }
    if (text == nullptr || !text->is_string()) {
        return found;
    }
    found.found = true;
    found.text = text->get<std::string>();
    found.as_sent = text->dump();
    return found;
}

ApiEndpoint endpoint_of(std::string_view response)
{
    const nlohmann::json answer = parsed_answer(response);
    const nlohmann::json* choice = answer.is_discarded() ? nullptr : first_choice(answer);
    return choice != nullptr && choice->contains("message") ? ApiEndpoint::ChatCompletions : ApiEndpoint::Completions;
}

std::optional<std::string> answering_model(std::string_view response)
{
    const nlohmann::json answer = parsed_answer(response);
    if (answer.is_discarded() || !answer.is_object()) {
        return std::nullopt;
    }
    const auto model = answer.find("model");
    if (model == answer.end() || !model->is_string()) {
        return std::nullopt;
    }
    return model->get<std::string>();
}

std::string trim_completion(std::string_view text)
{
    return escaped_line_breaks(trimmed_completion(text));
}

bool key_rejected(std::string_view body)
{
    return contains(body, KeyRejectedText);
}

ResponseVerdict judge_response(std::string_view body, const JudgingSteps& steps, ApiEndpoint endpoint)
{
    using Outcome = ResponseVerdict::Outcome;
    ResponseVerdict verdict;
    verdict.key_rejected = key_rejected(body);
    if (body.empty()) {
        verdict.outcome = Outcome::EmptyResponse;
        return verdict;
    }
    if (contains(body, QuotaExceededText)) {
        verdict.outcome = Outcome::Stop;
        verdict.reply = ChatStop;
        return verdict;
    }
    verdict.completion = completion_text(body, endpoint);
    if (steps.kept) {
        steps.kept(verdict.completion);
    }
    if (!verdict.completion.found) {
        verdict.outcome = Outcome::Empty;
        return verdict;
    }
    // A short completion is sent again at once; one that is trimmed to its reply, or to nothing, pauses first.
    const std::string_view trimmed = trimmed_completion(verdict.completion.text);
    if (!trimmed.empty() && character_count(trimmed) < ShortTextLength) {
        verdict.outcome = Outcome::ShortText;
        return verdict;
    }
    if (steps.pause) {
        steps.pause();
    }
    if (trimmed.empty()) {
        verdict.outcome = Outcome::NothingLeft;
        return verdict;
    }
    verdict.reply = escaped_line_breaks(trimmed);
    verdict.outcome = Outcome::Reply;
    return verdict;
}

CompletionClient::CompletionClient(Form& form, ActivityLog& log, HttpClient& http, std::filesystem::path app_folder,
                                   CompletionOptions options)
    : m_form(form), m_log(log), m_http(http), m_app_folder(std::move(app_folder)), m_options(std::move(options))
{
    while (!m_options.api_host.empty() && m_options.api_host.back() == '/') {
        m_options.api_host.pop_back();
    }
}

std::string CompletionClient::give_up(const std::string& cause, const char* first, const char* second)
{
    // The program used to close here: the run ends instead, and the window stays with the user's fields,
    // which are saved first in case the user closes it next.
    m_log.lp1(cause);
    if (m_options.save_fields) {
        m_options.save_fields();
    }
    if (first != nullptr) {
        m_form.message_box(first);
    }
    if (second != nullptr) {
        m_form.message_box(second);
    }
    m_gave_up = true;
    return ChatStop;
}

ExtraSettings CompletionClient::settings() const
{
    return m_options.settings ? m_options.settings() : ExtraSettings{};
}

bool CompletionClient::needs_key() const
{
    return trim_blanks(settings().api_address).empty();
}

HttpRequest CompletionClient::request_for(const std::string& prompt, const ExtraSettings& chosen,
                                          const std::string& key) const
{
    std::string host = chosen.api_address.empty() ? m_options.api_host : chosen.api_address;
    while (!host.empty() && host.back() == '/') {
        host.pop_back();
    }
    const bool chat = chosen.api_endpoint == ApiEndpoint::ChatCompletions;
    HttpRequest request;
    request.url = host + (chat ? ChatCompletionPath : CompletionPath);
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + key}};
    request.body = chat ? chat_request_body(prompt, chosen.model()) : completion_request_body(prompt, chosen.model());
    request.connect_timeout = m_options.connect_timeout;
    request.stall_timeout = m_options.stall_timeout;
    request.max_body_bytes = m_options.max_body_bytes;
    return request;
}

std::optional<std::vector<HttpResponse>> CompletionClient::send_waiting_out_busy(std::vector<Call*>& calls,
                                                                                 bool stop_counts)
{
    // One request goes out on its own, as always; several together.
    auto send = [this](const std::vector<Call*>& sending) {
        if (sending.size() == 1) {
            return std::vector<HttpResponse>{m_http.post(sending.front()->request)};
        }
        std::vector<HttpRequest> requests;
        for (const Call* call : sending) {
            requests.push_back(call->request);
        }
        return m_http.post_all(requests);
    };
    std::vector<HttpResponse> answers = send(calls);
    for (;;) {
        const std::time_t now = m_options.now ? m_options.now() : std::time(nullptr);
        // Every busy answer counts a wait of its own request; they are all waited out together, as long as
        // the longest asks, so that a busy service slows every request down.
        std::vector<std::size_t> again;
        std::chrono::seconds longest{0};
        long status = 0;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            // An exhausted quota comes as a 429 too, but waiting does not bring credit back.
            if (contains(answers[i].body, QuotaExceededText)) {
                continue;
            }
            if (const auto wait = calls[i]->busy.next_wait(answers[i], now)) {
                again.push_back(i);
                if (again.size() == 1 || *wait > longest) {
                    longest = *wait;
                    status = answers[i].status;
                }
            }
        }
        if (again.empty()) {
            return answers;
        }
        // The service said when to come back: not a failed attempt, only a wait.
        const auto seconds = static_cast<int>(longest.count());
        m_log.lp1("The API is busy (" + std::to_string(status) + "), waiting " + std::to_string(seconds) +
                  " s before sending again..");
        for (int left = seconds; left > 0; --left) {
            m_form.set_text(controls::ChatWaitSeconds, std::to_string(left));
            m_form.delay(100);
            if (stop_counts && m_form.flags().stop_requested) {
                m_form.set_text(controls::ChatWaitSeconds, "0");
                return std::nullopt;
            }
        }
        m_form.set_text(controls::ChatWaitSeconds, "0");
        std::vector<Call*> resent;
        for (const std::size_t i : again) {
            resent.push_back(calls[i]);
        }
        const std::vector<HttpResponse> new_answers = send(resent);
        for (std::size_t k = 0; k < again.size(); ++k) {
            answers[again[k]] = new_answers[k];
        }
    }
}

std::optional<std::string> CompletionClient::take_answer(Call& call, const HttpResponse& answer, bool paced)
{
    // A failed send or read keeps the previous body, which is judged again below.
    if (answer.received) {
        call.response = mask_key(answer.body, call.key);
    }
    call.last_failure = exchange_failure(answer, answer.received ? call.response : std::string());
    const std::string& response = call.response;
    if (key_rejected(response)) {
        m_form.message_box("API is incorrect, please check");
    }
    JudgingSteps steps;
    steps.kept = [&](const CompletionText& completion) {
        write_snapshot(m_app_folder / ResponseFile, response);
        append_line(m_app_folder / AllResponsesFile, response);
        m_log.lp1("Check response file");
        m_log.lp1("Response=" + first_characters(response, 100));
        if (completion.found) {
            m_log.lp1("1Cresp=" + completion.as_sent);
            m_log.lp1("2Cresp=" + escaped_line_breaks(completion.text));
        }
    };
    // One request at a time pauses before its reply is trimmed; several at a time only let the window breathe
    // there, so that the pauses of a batch's replies do not add up to more than the batch's wait.
    if (paced) {
        steps.pause = [this] { m_form.delay(10); };
    } else {
        steps.pause = [this] { m_form.do_events(); };
    }
    const ResponseVerdict verdict = judge_response(response, steps, call.endpoint);
    if (const auto model = answering_model(response)) {
        m_last_model = *model;
    }
    switch (verdict.outcome) {
    case ResponseVerdict::Outcome::EmptyResponse:
        m_form.delay(200);
        if (++call.empty_responses > EmptyResponseRetries) {
            return give_up("ChatGPT API gave no answer in " + std::to_string(EmptyResponseRetries + 1) +
                               " attempts, the last one: " + call.last_failure,
                           "ERROR1, NO RESPONSE FROM CHATGPT API, 3 ATTEMPTS",
                           "ERROR1, CHECK YOUR BALANCE AND API KEY EXITING APP");
        }
        return std::nullopt;
    case ResponseVerdict::Outcome::Stop:
        m_form.message_box("ERROR: ChatGPT says You exceeded your current quota, please check your plan and "
                           "billing details. Please check you balance.");
        return ChatStop;
    case ResponseVerdict::Outcome::Empty:
        m_log.lp1("Completed");
        if (answer.received && answer.status >= 400) {
            // The service refused the request (a wrong key, address or model): every other prompt would be
            // refused as well, and a page of empty texts is no page.
            const std::string cause = "ChatGPT API answered with an error, " + call.last_failure;
            if (verdict.key_rejected) {
                return give_up(cause, nullptr, nullptr); // "API is incorrect, please check" has been shown
            }
            const std::string box = cause + "\n\nCheck the service's address and model under Settings > Chat API...";
            return give_up(cause, box.c_str(), nullptr);
        }
        return "";
    case ResponseVerdict::Outcome::ShortText:
        if (++call.short_texts > ShortTextRetries) {
            return give_up("ChatGPT API gave too short a completion " + std::to_string(ShortTextRetries + 1) +
                               " times" + (answer.received ? "" : ", the last attempt: " + call.last_failure),
                           "ERROR2, NO RESPONSE FROM CHATGPT API, 3 ATTEMPTS",
                           "ERROR2, CHECK YOUR BALANCE AND API KEY EXITING APP");
        }
        return std::nullopt;
    case ResponseVerdict::Outcome::NothingLeft:
        m_form.delay(100);
        m_log.lp1("Cresp=nothing tt=" + call.prompt);
        if (++call.nothing_left > NothingLeftResends) {
            return give_up("ChatGPT API answered with an empty completion " + std::to_string(NothingLeftResends + 1) +
                               " times",
                           "ERROR2, NO RESPONSE FROM CHATGPT API, 3 ATTEMPTS",
                           "ERROR2, CHECK YOUR BALANCE AND API KEY EXITING APP");
        }
        return std::nullopt;
    case ResponseVerdict::Outcome::Reply:
        break;
    }
    m_form.set_text(controls::ReplyPane, verdict.reply);
    append_line(m_app_folder / RepliesFile, verdict.reply);
    m_log.lp1("Response received..");
    m_log.lp1("Completed");
    return verdict.reply;
}

std::string CompletionClient::ask_chat_api(const std::string& prompt)
{
    std::vector<std::string> replies = ask_chat_api_all({prompt});
    return replies.empty() ? std::string(ChatStop) : std::move(replies.front());
}

int CompletionClient::requests_at_a_time() const
{
    return std::clamp(settings().requests_at_a_time, 1, ExtraSettings::MaxRequestsAtATime);
}

std::vector<std::string> CompletionClient::ask_chat_api_all(const std::vector<std::string>& prompts)
{
    if (prompts.empty()) {
        return {};
    }
    m_gave_up = false;
    m_form.set_text(controls::PromptPane, prompts.front());
    m_form.set_text(controls::ReplyPane, "");
    m_form.do_events();

    // The key and the settings are read once: every attempt of a call sends the same request.
    const std::string key = m_form.text(controls::ApiKey);
    const ExtraSettings chosen = settings();
    // A Stop pressed outside a run stays set until the next run; only one pressed during the call counts.
    const bool stop_counts = !m_form.flags().stop_requested;

    std::vector<Call> calls(prompts.size());
    for (std::size_t i = 0; i < prompts.size(); ++i) {
        calls[i].prompt = prompts[i];
        calls[i].key = key;
        calls[i].endpoint = chosen.api_endpoint;
        calls[i].request = request_for(prompts[i], chosen, key);
    }
    std::vector<std::optional<std::string>> replies(prompts.size());
    // The replies of the calls before the first one without a reply, then the stop signal.
    auto stopped_at = [&] {
        std::vector<std::string> given;
        for (const auto& reply : replies) {
            if (!reply || *reply == ChatStop) {
                break;
            }
            given.push_back(*reply);
        }
        given.emplace_back(ChatStop);
        return given;
    };
    for (;;) {
        std::vector<Call*> waiting;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (!replies[i]) {
                waiting.push_back(&calls[i]);
                m_log.lp1("Sending to CHATGPT API, please wait for response...");
            }
        }
        if (waiting.empty()) {
            break;
        }
        const auto answers = send_waiting_out_busy(waiting, stop_counts);
        if (!answers) {
            m_log.lp1("Stop build exited..");
            return stopped_at();
        }
        for (std::size_t k = 0; k < waiting.size(); ++k) {
            const auto i = static_cast<std::size_t>(waiting[k] - calls.data());
            replies[i] = take_answer(*waiting[k], (*answers)[k], calls.size() == 1);
            if (replies[i] && *replies[i] == ChatStop) {
                return stopped_at();
            }
        }
    }
    std::vector<std::string> given;
    for (auto& reply : replies) {
        given.push_back(std::move(*reply));
    }
    return given;
}

std::optional<FieldProblem> empty_key_problem(const Form& form, const CompletionClient& client,
                                              std::string_view command)
{
    if (!client.needs_key() || !trim_blanks(form.text(controls::ApiKey)).empty()) {
        return std::nullopt;
    }
    return FieldProblem{controls::ApiKey, "ChatGPT API Key: is empty. Paste your OpenAI API key into it (from "
                                          "platform.openai.com, API keys), then press " +
                                              std::string(command) + " again."};
}

void test_chat_api(Form& form, CompletionClient& client, ActivityLog* log)
{
    // Sending without a key only ends in the service's refusals, and after them in the program's end.
    if (const auto problem = empty_key_problem(form, client, "Test Chat API")) {
        if (log != nullptr) {
            log->lp1(problem->message);
        }
        form.message_box(problem->message);
        form.focus_field(problem->field);
        return;
    }
    form.lock_all_buttons();
    // The request can take its whole time limit: the user may still leave.
    form.set_enabled(controls::Quit, true);
    form.set_panes_visible(true);
    const std::string reply = client.ask_chat_api(TestChatPrompt);
    if (reply.empty() || (reply == ChatStop && client.gave_up())) {
        form.message_box("No Response, are you sure you're API key is correct and has a balance??");
    } else if (log != nullptr && reply != ChatStop && !client.last_answering_model().empty()) {
        log->lp1("Test Chat API: the model that answered is " + client.last_answering_model());
    }
    form.unlock_all_buttons();
}

} // namespace qf
