#pragma once

#include "core/chat/chat.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf::test {

// A chat that answers every prompt with a numbered reply ("reply 1", "reply 2", ...) unless a
// scripted answer is given for that call, and records the prompts and modes it was sent.
class FakeChat final : public Chat
{
public:
    std::map<int, std::string> answers; // by call number, from 1
    std::function<void(int call, const std::string& prompt)> on_ask;
    std::vector<std::string> prompts;
    std::vector<std::string> modes;

    std::string ask_chat(const std::string& prompt, const std::string& mode) override
    {
        prompts.push_back(prompt);
        modes.push_back(mode);
        const int call = static_cast<int>(prompts.size());
        if (on_ask) {
            on_ask(call, prompt);
        }
        const auto found = answers.find(call);
        return found == answers.end() ? "reply " + std::to_string(call) : found->second;
    }
};

} // namespace qf::test
