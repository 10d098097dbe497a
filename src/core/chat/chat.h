#pragma once

#include <string>
#include <vector>

namespace qf {

// What a chat request answers instead of a reply when the back-end has given up and the build run
// must end.
inline constexpr const char* ChatStop = "STOP-NOWNOW";
// What the web chat answers when the finished page held no reply.
inline constexpr const char* ChatNoResponse = "NORESPONSE";

// Sends one prompt to ChatGPT through the back-end chosen in the window ("ChatGPT API" or
// "ChatGPT Free") and returns the reply with the exclusion phrases removed, or ChatStop.
// Runs on the window's thread; waits only through the form (QuitRequested passes through).
class Chat
{
public:
    virtual ~Chat() = default;
    // `mode` "startchat" opens a new chat before sending (web chat); any other value sends into the
    // chat the browser shows.
    virtual std::string ask_chat(const std::string& prompt, const std::string& mode) = 0;

    // How many prompts the chosen back-end takes at once; 1 means one after another.
    virtual int requests_at_a_time() const { return 1; }

    // The replies to several prompts, in the prompts' order, sent together where the back-end can. A
    // ChatStop ends the list: it is its last element and the prompts after it have no reply. This
    // default sends them one after another through ask_chat.
    virtual std::vector<std::string> ask_chat_all(const std::vector<std::string>& prompts, const std::string& mode)
    {
        std::vector<std::string> replies;
        for (const std::string& prompt : prompts) {
            replies.push_back(ask_chat(prompt, mode));
            if (replies.back() == ChatStop) {
                break;
            }
        }
        return replies;
    }
};

} // namespace qf
