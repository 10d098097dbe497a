/*
 * Routes each prompt to the completion API or the web chat, whichever option is checked at that
 * moment, and passes the reply through the phrase filter. A batch goes out together only when the
 * API takes two or more requests at once; otherwise the base class loops over ask_chat, so both
 * paths filter the replies.
 */
#include "core/chat/chat_front.h"

#include "core/chat/completion_client.h"
#include "core/chat/web_chat.h"
#include "core/files/line_file.h"
#include "core/files/working_files.h"
#include "core/ports/form.h"
#include "core/run/activity_log.h"
#include "core/text/strings.h"

namespace qf {

namespace {

constexpr const char* ExclusionFile = files::ExcludedPhrases;

} // namespace

std::string remove_excluded_phrases(std::string text, const std::vector<std::string>& phrases,
                                    const std::function<void()>& after_each)
{
    for (const std::string& phrase : phrases) {
        if (!phrase.empty()) {
            // With the phrase "ab", "aabb" becomes "ab"; a second "ab" line in the list would then
            // empty it, so order and duplicates matter.
            text = replace_all(std::move(text), phrase, "");
        }
        if (after_each) {
            after_each();
        }
    }
    return text;
}

ChatFront::ChatFront(Form& form, ActivityLog& log, CompletionClient& api, WebChat& web,
                     std::filesystem::path app_folder)
    : m_form(form), m_log(log), m_api(api), m_web(web), m_app_folder(std::move(app_folder))
{
}

std::string ChatFront::apply_exclusions(std::string text)
{
    // Read at every reply, so that the user's edits count from the next one.
    const auto phrases = read_lines(m_app_folder / ExclusionFile);
    if (!phrases) {
        return text;
    }
    return remove_excluded_phrases(std::move(text), *phrases, [this] { m_form.do_events(); });
}

std::string ChatFront::ask_chat(const std::string& prompt, const std::string& mode)
{
    m_log.lp1("tt: " + prompt);
    m_log.lp1("aa: " + mode);
    if (m_form.checked(controls::ChatGptApi)) {
        m_form.set_panes_visible(true);
        const std::string reply = apply_exclusions(m_api.ask_chat_api(prompt));
        m_log.lp1("Response: " + reply);
        m_form.delay(200);
        return reply;
    }
    // The browser area shows the chat page while the web chat works in it.
    m_form.set_panes_visible(false);
    std::string reply = m_web.ask_chat_web(prompt, mode);
    // Callers compare these signals as whole strings, so they skip the filter: a phrase "NOW"
    // would turn "STOP-NOWNOW" into "STOP-".
    if (reply == ChatStop || reply == ChatNoResponse) {
        return reply;
    }
    return apply_exclusions(std::move(reply));
}

int ChatFront::requests_at_a_time() const
{
    return m_form.checked(controls::ChatGptApi) ? m_api.requests_at_a_time() : 1;
}

std::vector<std::string> ChatFront::ask_chat_all(const std::vector<std::string>& prompts, const std::string& mode)
{
    // The web chat counts as 1 here, so past this check the API is the chosen back-end.
    if (prompts.size() < 2 || requests_at_a_time() < 2) {
        // The qualified name keeps this override from calling itself.
        return Chat::ask_chat_all(prompts, mode);
    }
    for (const std::string& prompt : prompts) {
        m_log.lp1("tt: " + prompt);
        m_log.lp1("aa: " + mode);
    }
    m_form.set_panes_visible(true);
    std::vector<std::string> replies = m_api.ask_chat_api_all(prompts);
    // After a stop there can be fewer replies than prompts, so the loop runs over the replies.
    for (std::string& reply : replies) {
        reply = apply_exclusions(std::move(reply));
        m_log.lp1("Response: " + reply);
    }
    m_form.delay(200);
    return replies;
}

} // namespace qf
