#include "core/chat/page_texts.h"

#include "core/chat/chat.h"
#include "core/files/line_file.h"
#include "core/files/working_files.h"
#include "core/files/write_failure.h"
#include "core/ports/form.h"
#include "core/run/activity_log.h"
#include "core/text/strings.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace qf {

namespace fs = std::filesystem;

namespace {

struct PagePrompt
{
    controls::TextBox field;
    const char* key;
};

// In the order they are sent and stored; each prompt is the field's text followed by the subject.
constexpr std::array<PagePrompt, 7> PagePrompts{{
    {controls::PromptH1Title, "H1-title="},
    {controls::PromptH1Paragraph, "H1-paragraph="},
    {controls::PromptH2Title, "H-2-title.="},
    {controls::PromptParagraph1, "paragraph-1="},
    {controls::PromptH3Title, "H-3-title.="},
    {controls::PromptParagraph2, "paragraph-2="},
    {controls::PromptMiscSummary, "misc-summary="},
}};

using files::ProductSlots;

// An entry of a-output.txt: the key and the reply on one line (a reply with line breaks runs on over
// more lines), then an empty line. The file is written whole with every entry, so a run that ends early
// leaves every reply received so far, and a cut leaves no entry in part.
// False when the file could not be written: the failure is noted for the run, which asks for nothing more.
bool append_entry(const fs::path& output_file, const std::string& key, const std::string& reply)
{
    return add_lines(output_file, {key + reply, ""}) || note_write_failure(output_file);
}

// The product's facts as lines of one block, each on its own line; the maker or the authors named as such.
std::string facts_block(const ProductFacts& facts)
{
    std::string block = "\n\nFacts from the product's page:";
    if (!facts.brand.empty()) {
        block += "\nBrand or author: " + facts.brand;
    }
    for (const auto& bullet : facts.bullets) {
        block += "\n- " + bullet;
    }
    for (const auto& detail : facts.details) {
        block += "\n" + detail;
    }
    if (!facts.description.empty()) {
        block += "\nDescription: " + facts.description;
    }
    return block;
}

} // namespace

const std::array<PromptText, 10> PromptsWithoutTestingClaims{{
    {controls::PromptH1Title, "write a 4 to 6 word variation on best "},
    {controls::PromptH1Paragraph, "write 2 paragraphs about "},
    {controls::PromptH2Title, "write a title about what to look for in "},
    {controls::PromptParagraph1, "write a paragraph about what to look for in "},
    {controls::PromptH3Title, "write a title about how we chose "},
    {controls::PromptParagraph2,
     "without claiming that anyone tested or used them, write a paragraph about how we chose, from their own "
     "details, these "},
    {controls::PromptMiscSummary, "write 4 questions and answers about "},
    {controls::PromptProductSummary,
     "using only the facts given, with no figure, size, weight, rating or certification that they do not state, "
     "no price, and claiming no testing or use, write me a 2 paragraph review about "},
    {controls::PromptProductMake,
     "using only the facts given, with no figure that they do not state, write a shortened title for "},
    {controls::PromptBestSummary,
     "using only the facts given, with no figure that they do not state, and claiming no testing or use, write a "
     "4 to 5 worded sentence on features about "},
}};

std::string page_prompt_with_facts(const std::string& field_text, const std::string& subject, const PageFacts& facts)
{
    std::string list;
    for (const ProductFacts& product : facts) {
        if (product.title.empty()) {
            continue;
        }
        list += "\n- " + product.title + (product.brand.empty() ? std::string() : " (" + product.brand + ")");
    }
    return field_text + subject + (list.empty() ? std::string() : "\n\nThe products on this page:" + list);
}

std::string product_prompt_with_facts(const std::string& field_text, const std::string& product_name,
                                      const ProductFacts& facts)
{
    if (facts.title.empty()) {
        return field_text + product_name;
    }
    return field_text + facts.title + facts_block(facts);
}

std::string features_prompt_with_facts(const std::string& field_text, const std::string& subject,
                                       const std::string& product_name, const ProductFacts& facts)
{
    const std::string& name = facts.title.empty() ? product_name : facts.title;
    return field_text + subject + ": " + name + (facts.title.empty() ? std::string() : facts_block(facts));
}

std::string pros_and_cons_prompt(const ProductFacts& facts)
{
    return "using only the facts given and claiming no testing or use, write two or three pros and one or two "
           "cons of " +
           facts.title + facts_block(facts) +
           "\n\nAnswer in two lines: \"Pros: \" and the pros separated by \"; \", then \"Cons: \" and the "
           "cons separated by \"; \".";
}

namespace {

// The prompts of one page: as the fields and the subject make them, or, with the products' facts, with the
// facts each prompt carries. Both ways of asking take their prompts from here.
class PagePromptTexts
{
public:
    PagePromptTexts(const std::string& subject, std::optional<PageFacts> facts)
        : m_subject(subject), m_facts(std::move(facts))
    {
    }

    std::string page(const std::string& field_text) const
    {
        return m_facts ? page_prompt_with_facts(field_text, m_subject, *m_facts) : field_text + m_subject;
    }

    std::string product(const std::string& field_text, const std::string& name, int slot) const
    {
        return m_facts ? product_prompt_with_facts(field_text, name, own(slot)) : field_text + name;
    }

    std::string features(const std::string& field_text, const std::string& name, int slot) const
    {
        return m_facts ? features_prompt_with_facts(field_text, m_subject, name, own(slot)) : field_text + m_subject;
    }

private:
    const ProductFacts& own(int slot) const { return (*m_facts)[static_cast<std::size_t>(slot)]; }

    const std::string& m_subject;
    std::optional<PageFacts> m_facts;
};

PagePromptTexts prompt_texts(const fs::path& page_folder, const std::string& subject, bool with_facts)
{
    return PagePromptTexts(subject, with_facts ? std::optional(read_product_facts(page_folder)) : std::nullopt);
}

} // namespace

PageTextsOutcome ChatPageTexts::generate_page_texts(const fs::path& page_folder, const std::string& subject)
{
    if (!m_form.checked(controls::UseChatGpt)) {
        return PageTextsOutcome::Complete;
    }
    m_log.lp1("Opening ChatGPT..");
    const bool pros_and_cons = m_pros_and_cons && m_pros_and_cons();
    const PageFacts facts = pros_and_cons ? read_product_facts(page_folder) : PageFacts{};
    const int asked_pros_and_cons = static_cast<int>(
        std::count_if(facts.begin(), facts.end(), [](const ProductFacts& own) { return !own.title.empty(); }));
    m_log.progress().texts_started(static_cast<int>(std::size(PagePrompts)) + 3 * ProductSlots + asked_pros_and_cons);
    const fs::path output_file = page_folder / files::Output;
    if (const int width = m_chat.requests_at_a_time(); width > 1) {
        return generate_together(page_folder, subject, width);
    }

    // Sends one prompt and stores its reply; false when the chat gave up, whose reply is not stored, or when
    // the reply could not be stored (noted for the run, which then ends on that rather than on the chat).
    auto ask_and_store = [&](const std::string& prompt, const std::string& key) {
        m_log.progress().text_started();
        const std::string reply = m_chat.ask_chat(prompt, "startchat");
        if (reply == ChatStop) {
            return false;
        }
        return append_entry(output_file, key, reply);
    };

    const PagePromptTexts texts = prompt_texts(page_folder, subject, m_product_facts && m_product_facts());

    for (const auto& prompt : PagePrompts) {
        if (!ask_and_store(texts.page(m_form.text(prompt.field)), prompt.key)) {
            return PageTextsOutcome::ChatGaveUp;
        }
        if (m_form.flags().stop_requested) {
            return PageTextsOutcome::Stopped;
        }
    }

    for (int i = 0; i < ProductSlots; ++i) {
        const std::string n = std::to_string(i);
        m_form.set_text(controls::CurrentProduct, std::to_string(i + 1));
        // Read afresh for every product; without the file no product prompt can be sent.
        const auto details = read_lines(page_folder / files::Details);
        if (!details) {
            continue;
        }
        const std::string name_key = "patitle" + n + "=";
        for (const auto& line : *details) {
            if (contains(line, name_key)) {
                // The store's address form of the title has its words joined by "-"; the prompt
                // reads as a sentence with blanks.
                const std::string product_name = replace_all(replace_all(line, name_key, ""), "-", " ");
                m_log.lp1("aa=" + product_name);
                if (!ask_and_store(texts.product(m_form.text(controls::PromptProductSummary), product_name, i),
                                   "pshortreview" + n + "=")) {
                    return PageTextsOutcome::ChatGaveUp;
                }
                if (m_form.flags().stop_requested) {
                    return PageTextsOutcome::Stopped;
                }
                if (!ask_and_store(texts.product(m_form.text(controls::PromptProductMake), product_name, i),
                                   "pshorttitle" + n + "=")) {
                    return PageTextsOutcome::ChatGaveUp;
                }
                if (m_form.flags().stop_requested) {
                    return PageTextsOutcome::Stopped;
                }
                // No checkpoint after the features sentence: a Stop pressed now ends the run at the
                // build run's next check, after this page has been saved.
                if (!ask_and_store(texts.features(m_form.text(controls::PromptBestSummary), product_name, i),
                                   "ponelinebestfor" + n + "=")) {
                    return PageTextsOutcome::ChatGaveUp;
                }
                if (pros_and_cons && !facts[static_cast<std::size_t>(i)].title.empty()) {
                    if (m_form.flags().stop_requested) {
                        return PageTextsOutcome::Stopped;
                    }
                    if (!ask_and_store(pros_and_cons_prompt(facts[static_cast<std::size_t>(i)]),
                                       files::pros_and_cons_key(i))) {
                        return PageTextsOutcome::ChatGaveUp;
                    }
                }
            }
            m_form.do_events();
        }
    }
    return PageTextsOutcome::Complete;
}

PageTextsOutcome ChatPageTexts::generate_together(const fs::path& page_folder, const std::string& subject, int width)
{
    // Every prompt of the page in the order one after another sends them; each reply goes under its key
    // in that order, so the page's files are those of a page asked one prompt at a time. Stop Build is
    // looked at after each batch.
    struct Entry
    {
        std::string prompt;
        std::string key;
        int product = -1;
    };
    std::vector<Entry> entries;
    const bool pros_and_cons = m_pros_and_cons && m_pros_and_cons();
    const PageFacts facts = pros_and_cons ? read_product_facts(page_folder) : PageFacts{};
    const PagePromptTexts texts = prompt_texts(page_folder, subject, m_product_facts && m_product_facts());
    for (const auto& prompt : PagePrompts) {
        entries.push_back({texts.page(m_form.text(prompt.field)), prompt.key});
    }
    for (int i = 0; i < ProductSlots; ++i) {
        const std::string n = std::to_string(i);
        const auto details = read_lines(page_folder / files::Details);
        if (!details) {
            continue;
        }
        const std::string name_key = "patitle" + n + "=";
        for (const auto& line : *details) {
            if (contains(line, name_key)) {
                const std::string product_name = replace_all(replace_all(line, name_key, ""), "-", " ");
                m_log.lp1("aa=" + product_name);
                entries.push_back({texts.product(m_form.text(controls::PromptProductSummary), product_name, i),
                                   "pshortreview" + n + "=", i});
                entries.push_back({texts.product(m_form.text(controls::PromptProductMake), product_name, i),
                                   "pshorttitle" + n + "=", i});
                entries.push_back({texts.features(m_form.text(controls::PromptBestSummary), product_name, i),
                                   "ponelinebestfor" + n + "=", i});
                if (pros_and_cons && !facts[static_cast<std::size_t>(i)].title.empty()) {
                    entries.push_back(
                        {pros_and_cons_prompt(facts[static_cast<std::size_t>(i)]), files::pros_and_cons_key(i), i});
                }
            }
        }
    }

    const fs::path output_file = page_folder / files::Output;
    for (std::size_t first = 0; first < entries.size(); first += static_cast<std::size_t>(width)) {
        const std::size_t end = std::min(entries.size(), first + static_cast<std::size_t>(width));
        std::vector<std::string> prompts;
        for (std::size_t k = first; k < end; ++k) {
            prompts.push_back(entries[k].prompt);
        }
        const std::vector<std::string> replies = m_chat.ask_chat_all(prompts, "startchat");
        for (std::size_t k = 0; k < prompts.size(); ++k) {
            if (k >= replies.size() || replies[k] == ChatStop) {
                return PageTextsOutcome::ChatGaveUp;
            }
            const Entry& entry = entries[first + k];
            if (entry.product >= 0) {
                m_form.set_text(controls::CurrentProduct, std::to_string(entry.product + 1));
            }
            if (!append_entry(output_file, entry.key, replies[k])) {
                // Noted for the run, which ends on it: no further batch is paid for.
                return PageTextsOutcome::Stopped;
            }
        }
        // Every reply of a batch was on its way when Stop was pressed: all are kept, and the page ends
        // after them. After the last batch, as after the last features sentence, the page is finished.
        if (end < entries.size() && m_form.flags().stop_requested) {
            return PageTextsOutcome::Stopped;
        }
    }
    m_form.set_text(controls::CurrentProduct, std::to_string(ProductSlots));
    return PageTextsOutcome::Complete;
}

} // namespace qf
