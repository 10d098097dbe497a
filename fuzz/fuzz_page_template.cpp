// The template filling on arbitrary a-output.txt, details.txt and template texts (the input's three
// NUL-separated parts). Whatever the files hold, the filling ends and a template without tokens and
// product marks comes back unchanged. On inputs where every token of the template, its product blocks
// settled for the products of details.txt, stands alone (between characters that cannot belong to a
// token) and every line carries at most one key, at its start, with a value free of keys and tokens, each
// token holds a value exactly when its key was given: a token that had a value is gone from the page, and
// one that had none is still there as often as the settled template had it. The excerpt is the one value
// made from text (references decoded), so it may spell a token: those it brings are counted with it.

#include "core/assembly/page_assembler.h"
#include "core/assembly/page_template.h"
#include "core/files/line_file.h"
#include "core/ports/picture_size.h"
#include "core/ports/xml_check.h"
#include "core/run/activity_log.h"
#include "core/run/session_state.h"
#include "core/text/html_text.h"
#include "core/text/strings.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_form.h"
#include "fakes/fake_text_decoder.h"
#include "support/fuzz_support.h"

#include <array>
#include <cctype>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

class NoPictures final : public qf::PictureSize
{
public:
    std::optional<qf::PixelSize> pixel_size(const fs::path&) const override { return std::nullopt; }
};

class NoXmlProblems final : public qf::XmlCheck
{
public:
    std::optional<qf::XmlProblem> first_problem(std::string_view) const override { return std::nullopt; }
};

// The keys of the two files and the tokens each fills (empty: a key that fills nothing, or a matcher).
std::map<std::string, std::vector<std::string>> output_keys()
{
    std::map<std::string, std::vector<std::string>> keys = {
        {"H1-title=", {"H1-title."}},
        {"H1-paragraph=", {"H1-paragraph"}},
        {"H-2-title.=", {"H-2-title."}},
        {"paragraph-1=", {"paragraph-1"}},
        {"H-3-title.=", {"H-3-title."}},
        {"paragraph-2=", {"paragraph-2"}},
        {"misc-summary=", {"Answer-1", "**QUESTION-BLOCKS**"}},
    };
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i);
        const std::string k = std::to_string(i + 1);
        keys["pshorttitle" + n + "="] = {"product-" + k + "-make"};
        keys["ponelinebestfor" + n + "="] = {"Best-summary-" + k};
        keys["pshortreview" + n + "="] = {"product-" + k + "-summary"};
    }
    return keys;
}

std::map<std::string, std::vector<std::string>> details_keys()
{
    std::map<std::string, std::vector<std::string>> keys;
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i);
        const std::string k = std::to_string(i + 1);
        keys["patitle" + n + "="] = {};
        keys["pdtitle" + n + "="] = {"product-" + k + "-title"};
        keys["palinky" + n + "="] = {"product-" + k + "-link", "product-" + k + "-click-text"};
    }
    return keys;
}

// Every text that a line may carry as a key: the keys of both files and the forms the filling looks for.
std::vector<std::string> every_key()
{
    std::vector<std::string> keys = {"question-answers="};
    for (const auto& [key, tokens] : output_keys()) {
        keys.push_back(key);
    }
    for (const auto& [key, tokens] : details_keys()) {
        keys.push_back(key);
        keys.push_back(key.substr(1)); // dtitle0=, alinky0=, atitle0=
    }
    return keys;
}

std::size_t count_of(std::string_view text, std::string_view piece)
{
    std::size_t count = 0;
    for (auto at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + piece.size())) {
        ++count;
    }
    return count;
}

bool token_character(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '*';
}

// Every occurrence of every token stands between characters that cannot be part of a token.
bool tokens_stand_alone(std::string_view text, const std::vector<std::string>& tokens)
{
    for (const auto& token : tokens) {
        for (auto at = text.find(token); at != std::string_view::npos; at = text.find(token, at + 1)) {
            const std::size_t end = at + token.size();
            if ((at > 0 && token_character(text[at - 1])) || (end < text.size() && token_character(text[end]))) {
                return false;
            }
        }
    }
    return true;
}

bool holds_any(std::string_view text, const std::vector<std::string>& pieces)
{
    for (const auto& piece : pieces) {
        if (qf::contains(text, piece)) {
            return true;
        }
    }
    return false;
}

// Adds the tokens that the file's lines give a value; false when a line is not of the plain form.
bool collect_filled(const std::vector<std::string>& lines, const std::map<std::string, std::vector<std::string>>& keys,
                    const std::vector<std::string>& every, const std::vector<std::string>& tokens,
                    std::set<std::string>& filled)
{
    for (const auto& line : lines) {
        std::string_view value = line;
        for (const auto& [key, fills] : keys) {
            if (line.rfind(key, 0) == 0) {
                value.remove_prefix(key.size());
                filled.insert(fills.begin(), fills.end());
                break;
            }
        }
        if (holds_any(value, every) || holds_any(value, tokens) ||
            qf::contains(value, "</div></div></div><div class=")) {
            return false;
        }
    }
    return true;
}

// Which products details.txt puts on the page: a line that carries one of the product's keys.
std::array<bool, 5> products_on_page(const std::vector<std::string>& details_lines)
{
    std::array<bool, 5> on_page{};
    for (const auto& line : details_lines) {
        for (std::size_t i = 0; i < on_page.size(); ++i) {
            const std::string n = std::to_string(i) + "=";
            on_page[i] = on_page[i] || qf::contains(line, "patitle" + n) || qf::contains(line, "dtitle" + n) ||
                         qf::contains(line, "alinky" + n);
        }
    }
    return on_page;
}

// The excerpt the page gets on lines of the plain form: made from the first opening paragraph's value.
std::string expected_excerpt(const std::vector<std::string>& output_lines)
{
    const std::string key = "H1-paragraph=";
    for (const auto& line : output_lines) {
        if (line.rfind(key, 0) == 0) {
            return qf::excerpt_markup(qf::newline_to_br(qf::cut_at_first_tag(line.substr(key.size()), true)));
        }
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using qf::fuzz::require;
    const auto parts = qf::fuzz::split_parts(qf::fuzz::as_text(data, size), 3);
    const std::string& output = parts[0];
    const std::string& details = parts[1];
    const std::string& page_template = parts[2];

    const fs::path app_folder = qf::fuzz::fresh_work_folder();
    const fs::path page_folder = app_folder / "page-1";
    fs::create_directory(page_folder);
    qf::fuzz::put_file(page_folder / "a-output.txt", output);
    qf::fuzz::put_file(page_folder / "details.txt", details);
    qf::fuzz::put_file(app_folder / "template-1.xml", page_template);

    qf::test::FakeClock clock;
    qf::test::FakeForm form(clock);
    qf::ActivityLog log(form);
    qf::SessionState session;
    session.app_folder = app_folder;
    NoPictures pictures;
    NoXmlProblems xml_check;
    const qf::test::FakeTextDecoder decoder;
    qf::PageAssembler assembler({form, log, clock, session, pictures, xml_check, decoder});
    assembler.fill_page_template(page_folder);
    const std::string& page = assembler.page_text();
    require(form.text(qf::controls::PageText) == page, "the window's holder shows the page text");

    const std::vector<std::string>& tokens = qf::fuzz::page_tokens();
    static const std::vector<std::string> every = every_key();
    static const auto output_fills = output_keys();
    static const auto details_fills = details_keys();
    // A product's block, or the facts table's part, may be removed with the tokens in it.
    const bool marked = qf::contains(page_template, "<!--product-") || qf::contains(page_template, "<!--/product-") ||
                        qf::contains(page_template, qf::FactsTableOpen) ||
                        qf::contains(page_template, qf::FactsTableClose);
    if (!holds_any(page_template, tokens) && !marked) {
        // As UTF-8, the import files' encoding, read in the encoding it names; a refused one gives no page.
        require(page == qf::read_template_text(page_template, decoder, "template-1.xml").text,
                "a template without tokens or marks comes back unchanged");
    }
    require(!qf::contains(assembler.page_title(), "<"), "the page title stops before the first tag");

    std::set<std::string> filled;
    const auto output_lines = qf::read_lines(page_folder / "a-output.txt").value_or(std::vector<std::string>{});
    const auto details_lines = qf::read_lines(page_folder / "details.txt").value_or(std::vector<std::string>{});
    // The template as the filling starts from it: its product blocks kept or removed.
    // Without product facts (the options' default) there is no facts table, and the template's part that holds
    // it goes; a value that holds the part's marks could move them, so such pages are not counted.
    const auto holds_facts_marks = [](std::string_view text) {
        return qf::contains(text, qf::FactsTableOpen) || qf::contains(text, qf::FactsTableClose);
    };
    if (holds_facts_marks(output) || holds_facts_marks(details)) {
        return 0;
    }
    const std::string settled = qf::with_facts_table_part(
        qf::settle_product_blocks(qf::read_template_text(page_template, decoder, "template-1.xml").text,
                                  products_on_page(details_lines)),
        false);
    if (!tokens_stand_alone(settled, tokens)) {
        return 0;
    }
    if (!collect_filled(output_lines, output_fills, every, tokens, filled) ||
        !collect_filled(details_lines, details_fills, every, tokens, filled) ||
        holds_any(form.text(qf::controls::PriceLinkText), tokens)) {
        return 0;
    }
    // The disclosure and the excerpt always have their values; the disclosure is placed after the excerpt. The
    // facts table too has its value (empty without the setting).
    filled.insert("**DISCLOSURE**");
    filled.insert("**EXCERPT**");
    filled.insert("**FACTS-TABLE**");
    // So do each product's key facts and pros and cons (empty with their settings off).
    for (int k = 1; k <= 5; ++k) {
        filled.insert("**KEY-FACTS-" + std::to_string(k) + "**");
        filled.insert("**PROS-CONS-" + std::to_string(k) + "**");
    }
    const std::string excerpt = expected_excerpt(output_lines);
    const std::size_t excerpts = count_of(settled, "**EXCERPT**");
    for (const auto& token : tokens) {
        const std::size_t brought = token == "**DISCLOSURE**" ? 0 : excerpts * count_of(excerpt, token);
        const std::size_t kept = filled.count(token) != 0 ? 0 : count_of(settled, token);
        require(count_of(page, token) == kept + brought,
                filled.count(token) != 0 ? "the filled page holds no token that had a value, but for the excerpt's"
                                         : "a token without a value stays in the page as often as the template had it");
    }
    return 0;
}
