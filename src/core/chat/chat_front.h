#pragma once

#include "core/chat/chat.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qf {

class ActivityLog;
class CompletionClient;
class Form;
class WebChat;

// Removes every phrase from `text`, phrase after phrase in the given order. An occurrence is exact and
// case-sensitive; occurrences are removed left to right without overlap, and text that comes together
// by a removal is not searched again by the same phrase (a later phrase sees it). An empty phrase
// removes nothing. `after_each` runs after every phrase, empty ones included.
std::string remove_excluded_phrases(std::string text, const std::vector<std::string>& phrases,
                                    const std::function<void()>& after_each = {});

// The chat request front: the one entry through which the build run obtains a text. Chooses the
// back-end from the options at every call ("ChatGPT API", Option1, or "ChatGPT Free") and removes the
// phrases of exclude-text.txt (read afresh every call; a missing file removes nothing) from the reply.
class ChatFront final : public Chat
{
public:
    ChatFront(Form& form, ActivityLog& log, CompletionClient& api, WebChat& web, std::filesystem::path app_folder);

    // The reply with the exclusion phrases removed, or a back-end's sentinel: "STOP-NOWNOW" (the user
    // has been told; the run must end) or "NORESPONSE" from the web chat. API replies are logged and
    // followed by a pause of 200 ticks; the prompt and reply panes are shown for the API and hidden for
    // the web chat. QuitRequested passes through.
    std::string ask_chat(const std::string& prompt, const std::string& mode) override;

    // The API's "Requests at a time" while "ChatGPT API" is chosen; 1 for the web chat, which has one page.
    int requests_at_a_time() const override;

    // With the API and more than one request at a time: the prompts logged as ask_chat logs them, sent
    // together, every reply filtered and logged, then one pause of 200 ticks. Otherwise one by one.
    std::vector<std::string> ask_chat_all(const std::vector<std::string>& prompts, const std::string& mode) override;

private:
    std::string apply_exclusions(std::string text);

    Form& m_form;
    ActivityLog& m_log;
    CompletionClient& m_api;
    WebChat& m_web;
    std::filesystem::path m_app_folder;
};

} // namespace qf
