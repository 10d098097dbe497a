#pragma once

#include "core/run/run_steps.h"

#include "core/files/product_facts.h"

#include "core/ports/controls.h"

#include <array>
#include <filesystem>
#include <functional>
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

    // "Product facts in prompts", read at every page: the prompts then carry what the page's
    // product-facts.txt holds (see prompts_with_facts); off, every prompt is the field's text and its subject
    // or product name alone.
    void set_product_facts(std::function<bool()> on) { m_product_facts = std::move(on); }
    // "Pros and cons", read at every page: one more prompt for each product that has facts in the page's
    // product-facts.txt (see pros_and_cons_prompt), stored under files::pros_and_cons_key after its features
    // sentence; a product without facts gets none, so that nothing is asked that its page did not say.
    void set_pros_and_cons(std::function<bool()> on) { m_pros_and_cons = std::move(on); }

private:
    // The same texts, `width` prompts sent at a time.
    PageTextsOutcome generate_together(const std::filesystem::path& page_folder, const std::string& subject, int width);

    Form& m_form;
    ActivityLog& m_log;
    Chat& m_chat;
    std::function<bool()> m_product_facts;
    std::function<bool()> m_pros_and_cons;
};

// "Prompts without testing claims": a second set of default texts for the ten prompt fields, which asks how
// the products were chosen instead of how they were tested, and has each product text written from the facts
// given alone, claiming no testing or use. In the fields' order, Text8 to Text17.
struct PromptText
{
    controls::TextBox field;
    const char* text;
};
extern const std::array<PromptText, 10> PromptsWithoutTestingClaims;

// The prompts with the products' facts (`facts` as read from product-facts.txt):
// - a page prompt is the field's text, the subject, then the page's products by title and brand;
// - a product prompt (review, shortened title) names the product by its visible title, then its facts;
// - the features sentence names the subject and the product, then the same facts, so each product's differs.
// A product without facts is named by `product_name` and gets no block; a page without facts has no list.
std::string page_prompt_with_facts(const std::string& field_text, const std::string& subject, const PageFacts& facts);
std::string product_prompt_with_facts(const std::string& field_text, const std::string& product_name,
                                      const ProductFacts& facts);
std::string features_prompt_with_facts(const std::string& field_text, const std::string& subject,
                                       const std::string& product_name, const ProductFacts& facts);

// The pros and cons prompt of a product with facts: two or three pros and one or two cons, from its facts
// alone, in two lines "Pros: ..." and "Cons: ..." with the items separated by ";".
std::string pros_and_cons_prompt(const ProductFacts& facts);

} // namespace qf
