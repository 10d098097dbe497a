#include "assembly/page_template.h"
#include "assembly/page_assembly.h"

#include "ports/form.h"
#include "shell/activity_log.h"
#include "shell/session_state.h"
#include "text/line_file.h"
#include "text/strings.h"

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

} // namespace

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
    // The page text may be a large template, and about seventy tokens are looked for in it per page:
    // no copy at all when the token is not there.
    if (token.empty()) {
        return;
    }
    std::size_t hit = m_page_text.find(token);
    if (hit == std::string::npos) {
        return;
    }
    std::string filled;
    filled.reserve(m_page_text.size() + value.size());
    std::size_t from = 0;
    while (hit != std::string::npos) {
        filled.append(m_page_text, from, hit - from).append(value);
        from = hit + token.size();
        hit = m_page_text.find(token, from);
    }
    filled.append(m_page_text, from, std::string::npos);
    m_page_text = std::move(filled);
}

void PageAssembler::show_page_text()
{
    m.form.set_text("rtb1", m_page_text);
}

void PageAssembler::fill_page_template(const fs::path& page_folder)
{
    m.log.lp1("Building the page...");
    // Every page starts from a fresh copy of the template; an unreadable template gives an empty page
    // rather than the previous page's text under a new post id.
    if (auto loaded = read_file(m_template_file)) {
        m_page_text = std::move(*loaded);
    } else {
        m_page_text.clear();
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
