#pragma once

#include "chat/chat.h"
#include "ports/form.h"
#include "ports/picture_size.h"
#include "ports/xml_check.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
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

// Picture sizes by file name; a name not listed cannot be read.
class FakePictureSize final : public PictureSize
{
public:
    std::map<std::string, PixelSize> sizes;
    mutable std::vector<std::string> asked;

    std::optional<PixelSize> pixel_size(const std::filesystem::path& picture) const override
    {
        asked.push_back(picture.filename().string());
        const auto found = sizes.find(picture.filename().string());
        if (found == sizes.end()) {
            return std::nullopt;
        }
        return found->second;
    }
};

// A check that finds a problem wherever the document holds `bad`, at a line and column it counts.
class FakeXmlCheck final : public XmlCheck
{
public:
    std::string bad = "&";
    mutable std::vector<std::string> checked;

    std::optional<XmlProblem> first_problem(std::string_view document) const override
    {
        checked.emplace_back(document);
        const auto at = document.find(bad);
        if (bad.empty() || at == std::string_view::npos) {
            return std::nullopt;
        }
        long long line = 1;
        std::size_t line_start = 0;
        for (std::size_t i = 0; i < at; ++i) {
            if (document[i] == '\n') {
                ++line;
                line_start = i + 1;
            }
        }
        return XmlProblem{line, static_cast<long long>(at - line_start + 1), "bad character"};
    }
};

// The window's default texts of the fields the page assembly reads that the fake form leaves empty.
inline void set_assembly_defaults(Form& form)
{
    const std::pair<const char*, const char*> defaults[] = {
        {"Text8", "write a 4 to 6 word variation on best "},
        {"Text9", "write 2 paragraphs about "},
        {"Text10", "write a title about what to look for in "},
        {"Text11", "write a paragraph about what to look for in "},
        {"Text12", "write a title about how we test "},
        {"Text13", "write a paragraph about how we test "},
        {"Text14", "write 4 questions and answers about "},
        {"Text15", "write me a 2 paragraph review about "},
        {"Text16", "write a shortened title for "},
        {"Text17", "write a 4 to 5 worded sentence on features about "},
        {"Text30", "https://www.example.com"},
        {"Text37", "https://www.example.com/wp-content/uploads/2024/04/"},
    };
    for (const auto& [field, text] : defaults) {
        form.set_text(field, text);
    }
}

} // namespace qf::test
