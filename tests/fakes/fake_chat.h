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
    // What requests_at_a_time() answers, and the size of every ask_chat_all batch.
    int width = 1;
    std::vector<std::size_t> batches;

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

    int requests_at_a_time() const override { return width; }

    std::vector<std::string> ask_chat_all(const std::vector<std::string>& batch, const std::string& mode) override
    {
        batches.push_back(batch.size());
        return Chat::ask_chat_all(batch, mode);
    }
};

} // namespace qf::test
