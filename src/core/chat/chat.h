#pragma once

#include <string>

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
};

} // namespace qf
