#pragma once

#include "core/run/run_steps.h"

#include <filesystem>
#include <string>

namespace qf {

class ActivityLog;
class Chat;
class Form;

// The chat texts of one page: seven prompts about the subject, then three for each product found in
// the page's details.txt, each reply appended to the page's a-output.txt under its key as soon as it
// arrives. The prompts' wordings are the window's fields Text8 to Text17, read when each is sent. With a
// chat that takes several requests at a time, the prompts go out that many together and the replies are
// stored in the same places and order.
class ChatPageTexts final : public PageTexts
{
public:
    ChatPageTexts(Form& form, ActivityLog& log, Chat& chat) : m_form(form), m_log(log), m_chat(chat) {}

    // Complete when every text the details call for is stored (at once when "Use ChatGPT" is off);
    // Stopped when Stop Build was seen at a checkpoint after a stored reply; ChatGaveUp when the chat
    // answered its stop signal, whose reply is not stored. QuitRequested passes through.
    PageTextsOutcome generate_page_texts(const std::filesystem::path& page_folder, const std::string& subject) override;

private:
    // The same texts, `width` prompts sent at a time.
    PageTextsOutcome generate_together(const std::filesystem::path& page_folder, const std::string& subject, int width);

    Form& m_form;
    ActivityLog& m_log;
    Chat& m_chat;
};

} // namespace qf
