#include "assembly/page_template.h"
#include "assembly/page_assembly.h"

#include "ports/form.h"
#include "shell/activity_log.h"
#include "shell/session_state.h"
#include "text/line_file.h"
#include "text/strings.h"

#include <algorithm>
#include <bitset>
#include <optional>
#include <vector>

namespace qf {

namespace fs = std::filesystem;

namespace {

constexpr int ProductSlots = 5;
constexpr std::string_view DivJoin = "</div></div></div><div class=";
constexpr std::string_view ParagraphJoin = "</p><p>";

// A key's value on its line: the line with every occurrence of the key removed, wherever it stands.
std::string value_of(const std::string& line, const std::string& key)
{
    return replace_all(line, key, "");
}

// Every token that the page assembly fills, the picture, post id and address tokens included.
class TokenVocabulary
{
public:
    TokenVocabulary()
    {
        const std::pair<const char*, const char*> product_tokens[] = {
            {"product-", "-make"},
            {"Best-summary-", ""},
            {"product-", "-title"},
            {"product-", "-link"},
            {"product-", "-click-text"},
            {"product-", "-summary"},
            {"image-", "-small"},
            {"image-", "-big"},
            {"ww300-", ""},
            {"hh169-", ""},
            {"ww522-", ""},
            {"hh260-", ""},
        };
        for (int k = 1; k <= ProductSlots; ++k) {
            for (const auto& [prefix, suffix] : product_tokens) {
                m_tokens.push_back(prefix + std::to_string(k) + suffix);
            }
        }
        for (const char* page_token :
             {"H1-title.", "H1-paragraph", "H-2-title.", "paragraph-1", "H-3-title.", "paragraph-2", "Answer-1",
              "**CHANGEPOSTID**", "**LINKTITLE**", "**DOMAINONLY**", "**LINK-TITLE-ONLY**"}) {
            m_tokens.emplace_back(page_token);
        }
        std::sort(m_tokens.begin(), m_tokens.end());
        for (const auto& token : m_tokens) {
            m_first_two[pair_at(token, 0)] = true;
            m_longest = std::max(m_longest, token.size());
        }
    }

    bool contains(std::string_view token) const { return std::binary_search(m_tokens.begin(), m_tokens.end(), token); }

    // Whether a token of the vocabulary starts at `at`. Every token is at least two characters long,
    // and their first two characters, which few places of a page share, are looked at first.
    bool starts_at(std::string_view text, std::size_t at) const
    {
        return at + 1 < text.size() && m_first_two[pair_at(text, at)] && token_at(text.substr(at));
    }

    std::size_t longest() const { return m_longest; }

private:
    bool token_at(std::string_view rest) const
    {
        const auto first = std::lower_bound(m_tokens.begin(), m_tokens.end(), rest.substr(0, 2));
        for (auto token = first; token != m_tokens.end() && token->compare(0, 2, rest.substr(0, 2)) == 0; ++token) {
            if (rest.starts_with(*token)) {
                return true;
            }
        }
        return false;
    }

    static std::size_t pair_at(std::string_view text, std::size_t at)
    {
        return static_cast<unsigned char>(text[at]) | static_cast<std::size_t>(static_cast<unsigned char>(text[at + 1]))
                                                          << 8;
    }

    std::vector<std::string> m_tokens;
    std::bitset<65536> m_first_two;
    std::size_t m_longest = 0;
};

const TokenVocabulary& vocabulary()
{
    static const TokenVocabulary tokens;
    return tokens;
}

} // namespace

void PageText::assign(std::string text)
{
    m_text = std::move(text);
    m_stretch.clear();
    m_start = 0;
    m_end = 0;
    m_joined = true;
    m_stretch_found = false;
}

const std::string& PageText::text() const
{
    if (!m_joined) {
        m_text.replace(m_start, m_end - m_start, m_stretch);
        m_end = m_start + m_stretch.size();
        m_joined = true;
    }
    return m_text;
}

void PageText::find_token_stretch()
{
    const std::string& whole = text();
    const TokenVocabulary& tokens = vocabulary();
    std::size_t first = 0;
    while (first < whole.size() && !tokens.starts_at(whole, first)) {
        ++first;
    }
    m_start = first;
    m_end = first;
    if (first < whole.size()) {
        std::size_t last = whole.size() - 1;
        while (!tokens.starts_at(whole, last)) {
            --last;
        }
        m_end = std::min(whole.size(), last + tokens.longest());
    }
    m_stretch.assign(whole, m_start, m_end - m_start);
    m_stretch_found = true;
}

void PageText::widen_stretch(std::size_t before, std::size_t after)
{
    before = std::min(before, m_start);
    m_stretch.insert(0, m_text, m_start - before, before);
    m_start -= before;
    after = std::min(after, m_text.size() - m_end);
    m_stretch.append(m_text, m_end, after);
    m_end += after;
}

void PageText::replace_token(std::string_view token, std::string_view value)
{
    if (token.empty()) {
        return;
    }
    if (!vocabulary().contains(token)) {
        // A token outside the vocabulary may stand anywhere: the whole text is searched, and the
        // stretch is looked for again afterwards.
        if (text().find(token) != std::string::npos) {
            assign(replace_all(std::move(m_text), token, value));
        }
        return;
    }
    if (!m_stretch_found) {
        find_token_stretch();
    }
    std::size_t hit = m_stretch.find(token);
    if (hit == std::string::npos) {
        return;
    }
    const std::size_t first_hit = hit;
    std::string filled;
    filled.reserve(m_stretch.size() + value.size());
    std::size_t from = 0;
    while (hit != std::string::npos) {
        filled.append(m_stretch, from, hit - from).append(value);
        from = hit + token.size();
        hit = m_stretch.find(token, from);
    }
    const std::size_t last_value_end = filled.size();
    filled.append(m_stretch, from, std::string::npos);
    m_stretch = std::move(filled);
    m_joined = false;
    // A value and the text beside it can make up a token across either end of the value: the stretch
    // reaches a token's length beyond the first and the last value.
    const std::size_t reach = vocabulary().longest() - 1;
    widen_stretch(first_hit < reach ? reach - first_hit : 0,
                  last_value_end + reach > m_stretch.size() ? last_value_end + reach - m_stretch.size() : 0);
}

std::string newline_to_br(std::string_view text)
{
    return replace_all(std::string(text), "\\n", "<br>");
}

std::string strip_div_join(std::string_view text)
{
    return replace_all(std::string(text), DivJoin, "");
}

std::string cut_at_first_tag(std::string_view value, bool keep_paragraph_join)
{
    const auto tag = value.find('<');
    if (tag == std::string_view::npos) {
        return std::string(value);
    }
    if (keep_paragraph_join && value.substr(tag).starts_with(ParagraphJoin)) {
        return std::string(value);
    }
    return std::string(value.substr(0, tag));
}

PageAssembler::PageAssembler(PageAssemblyParts parts)
    : m(parts), m_template_file(parts.session.app_folder / "template-1.xml"),
      m_used_post_ids_file(parts.session.app_folder / "used-post-ids.txt")
{
}

void PageAssembler::replace_token(std::string_view token, std::string_view value)
{
    m_page.replace_token(token, value);
}

void PageAssembler::show_page_text()
{
    m.form.set_text("rtb1", m_page.text());
}

void PageAssembler::fill_page_template(const fs::path& page_folder)
{
    m.log.lp1("Building the page...");
    // Every page starts from a fresh copy of the template; an unreadable template gives an empty page
    // rather than the previous page's text under a new post id.
    if (auto loaded = read_file(m_template_file)) {
        m_page.assign(std::move(*loaded));
    } else {
        m_page.assign({});
        m.log.lp1("Page template not readable: " + m_template_file.string());
    }

    const fs::path output_file = page_folder / "a-output.txt";
    const fs::path details_file = page_folder / "details.txt";
    // A missing file is read as no lines: the tokens it would fill stay in the page.
    const std::vector<std::string> output_lines = read_lines(output_file).value_or(std::vector<std::string>{});
    const std::vector<std::string> details_lines = read_lines(details_file).value_or(std::vector<std::string>{});

    // Passes 1 to 4: one key per product, the tokens of product k = i + 1. `match` is the text the
    // line must contain; the details passes look for the key's tail, as the files have always been
    // read.
    struct ProductPass
    {
        const std::vector<std::string>& lines;
        const char* match_prefix;
        const char* key_prefix;
        const char* token_prefix;
        const char* token_suffix;
        bool line_breaks;
    };
    const ProductPass passes[] = {
        {output_lines, "pshorttitle", "pshorttitle", "product-", "-make", true},
        {output_lines, "ponelinebestfor", "ponelinebestfor", "Best-summary-", "", true},
        {details_lines, "dtitle", "pdtitle", "product-", "-title", true},
        {details_lines, "alinky", "palinky", "product-", "-link", false},
    };
    for (const auto& pass : passes) {
        for (const auto& read : pass.lines) {
            m.log.lp1(read);
            const std::string line = strip_div_join(read);
            for (int i = 0; i < ProductSlots; ++i) {
                const std::string n = std::to_string(i);
                const std::string k = std::to_string(i + 1);
                if (!contains(line, pass.match_prefix + n + "=")) {
                    continue;
                }
                std::string value = value_of(line, pass.key_prefix + n + "=");
                if (pass.line_breaks) {
                    value = newline_to_br(value);
                }
                replace_token(pass.token_prefix + k + pass.token_suffix, value);
                if (!pass.line_breaks) {
                    // The link pass also fills the link's caption, from the window at this moment.
                    replace_token("product-" + k + "-click-text", m.form.text("Text1"));
                }
            }
            m.form.do_events();
        }
    }

    fill_from_output_file(output_file);
    show_page_text();
}

// Pass 5: the page's own texts, the product reviews and the questions and answers.
void PageAssembler::fill_from_output_file(const fs::path& output_file)
{
    const std::vector<std::string> lines = read_lines(output_file).value_or(std::vector<std::string>{});
    bool question_answers_seen = false;
    std::optional<std::string> misc_summary;

    for (std::size_t at = 0; at < lines.size(); ++at) {
        std::string line = strip_div_join(lines[at]);
        if (contains(line, "H1-title=")) {
            m_page_title = cut_at_first_tag(value_of(line, "H1-title="));
            replace_token("H1-title.", m_page_title);
        }
        if (contains(line, "H1-paragraph=")) {
            replace_token("H1-paragraph", newline_to_br(cut_at_first_tag(value_of(line, "H1-paragraph="), true)));
        }
        if (contains(line, "H-2-title.=")) {
            replace_token("H-2-title.", newline_to_br(value_of(line, "H-2-title.=")));
        }
        if (contains(line, "paragraph-1=")) {
            replace_token("paragraph-1", newline_to_br(cut_at_first_tag(value_of(line, "paragraph-1="))));
        }
        if (contains(line, "H-3-title.=")) {
            replace_token("H-3-title.", newline_to_br(value_of(line, "H-3-title.=")));
        }
        if (contains(line, "paragraph-2=")) {
            replace_token("paragraph-2", newline_to_br(cut_at_first_tag(value_of(line, "paragraph-2="))));
        }
        if (!misc_summary && contains(line, "misc-summary=")) {
            misc_summary = value_of(line, "misc-summary=");
        }
        if (contains(line, "question-answers=")) {
            // The answer is the line that follows the key's line; it is taken at once, so that line is
            // only looked at for the product reviews below.
            question_answers_seen = true;
            std::string answer = value_of(line, "question-answers=") + "<p>";
            if (at + 1 < lines.size()) {
                line = lines[++at];
                answer += line;
            } else {
                line.clear();
            }
            replace_token("Answer-1", newline_to_br(answer + "</p>"));
        }
        for (int i = 0; i < ProductSlots; ++i) {
            const std::string key = "pshortreview" + std::to_string(i) + "=";
            if (contains(line, key)) {
                replace_token("product-" + std::to_string(i + 1) + "-summary", newline_to_br(value_of(line, key)));
            }
        }
        m.form.do_events();
    }

    // The questions and answers are asked for and paid for under "misc-summary="; without an entry of
    // the older "question-answers=" form they are what fills the page's answers.
    if (!question_answers_seen && misc_summary) {
        replace_token("Answer-1", newline_to_br("<p>" + *misc_summary + "</p>"));
    }
}

} // namespace qf
