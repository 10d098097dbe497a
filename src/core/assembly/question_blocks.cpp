#include "core/assembly/question_blocks.h"

#include "core/assembly/page_text.h"
#include "core/text/strings.h"

#include <algorithm>
#include <vector>

namespace qf {

namespace {

constexpr std::string_view ParagraphJoin = "</p><p>";

} // namespace

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The length of a question or answer marker at the start of `text` ("Q:", "Q1.", "**Question 2:**", "A:",
// "Answer:"), blanks after it included; 0 when none stands there. `letter` is 'Q' or 'A', `word` the
// marker's long form.
std::size_t marker_length(std::string_view text, char letter, std::string_view word)
{
    std::size_t at = text.starts_with("**") ? 2 : 0;
    if (text.substr(at).starts_with(word)) {
        at += word.size();
    } else if (at < text.size() && text[at] == letter) {
        ++at;
    } else {
        return 0;
    }
    while (at < text.size() && is_blank(text[at]) && at + 1 < text.size() && is_digit(text[at + 1])) {
        ++at;
    }
    while (at < text.size() && is_digit(text[at])) {
        ++at;
    }
    if (text.substr(at).starts_with("**")) {
        at += 2;
    }
    if (at >= text.size() || (text[at] != ':' && text[at] != '.')) {
        return 0;
    }
    ++at;
    if (text.substr(at).starts_with("**")) {
        at += 2;
    }
    // "Q.E.D." or "A.B" is no marker: one stands before a blank or the end.
    if (at < text.size() && !is_blank(text[at])) {
        return 0;
    }
    while (at < text.size() && is_blank(text[at])) {
        ++at;
    }
    return at;
}

std::size_t question_marker(std::string_view text)
{
    return marker_length(text, 'Q', "Question");
}

std::size_t answer_marker(std::string_view text)
{
    return marker_length(text, 'A', "Answer");
}

// `text` without "**" at either end and without blanks there.
std::string_view without_bold(std::string_view text)
{
    text = trim_blanks(text);
    while (text.starts_with("**")) {
        text = trim_blanks(text.substr(2));
    }
    while (text.ends_with("**")) {
        text = trim_blanks(text.substr(0, text.size() - 2));
    }
    return text;
}

// A numbered line's number ("1. ", "2) ") dropped.
std::string_view without_number(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && is_digit(text[at])) {
        ++at;
    }
    if (at == 0 || at + 1 >= text.size() || (text[at] != '.' && text[at] != ')') || !is_blank(text[at + 1])) {
        return text;
    }
    return trim_blanks(text.substr(at + 1));
}

// The reply's lines, broken at real line breaks and at the escaped "\n"; blanks at their ends dropped.
std::vector<std::string_view> reply_lines(std::string_view reply)
{
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    for (std::size_t at = 0; at <= reply.size(); ++at) {
        const bool escaped = at + 1 < reply.size() && reply[at] == '\\' && reply[at + 1] == 'n';
        if (at < reply.size() && !escaped && reply[at] != '\n' && reply[at] != '\r') {
            continue;
        }
        lines.push_back(trim_blanks(reply.substr(from, at - from)));
        if (escaped) {
            ++at;
        }
        from = at + 1;
    }
    return lines;
}

struct Segment
{
    enum Kind { Question, Answer, Text } kind;
    std::string_view text;
};

// A line cut where an answer marker follows a blank ("Q: Is it safe? A: Yes."), each part classified.
void add_segments(std::string_view line, std::vector<Segment>& segments)
{
    std::size_t from = 0;
    for (std::size_t at = 1; at < line.size(); ++at) {
        if (is_blank(line[at - 1]) && answer_marker(line.substr(at)) != 0) {
            add_segments(line.substr(from, at - from), segments);
            from = at;
            // The answer runs to the line's end: a second marker in it starts no new part.
            break;
        }
    }
    if (from > 0) {
        const std::string_view answer = line.substr(from);
        segments.push_back({Segment::Answer, without_bold(answer.substr(answer_marker(answer)))});
        return;
    }
    if (const std::size_t q = question_marker(line); q != 0) {
        segments.push_back({Segment::Question, without_bold(line.substr(q))});
    } else if (const std::size_t a = answer_marker(line); a != 0) {
        segments.push_back({Segment::Answer, without_bold(line.substr(a))});
    } else if (const std::string_view plain = without_bold(line); plain.ends_with("?")) {
        segments.push_back({Segment::Question, without_bold(without_number(plain))});
    } else if (!plain.empty()) {
        segments.push_back({Segment::Text, line});
    }
}

std::string heading_block(std::string_view text)
{
    return "<!-- wp:heading {\"level\":3} -->\n<h3>" + std::string(text) + "</h3>\n<!-- /wp:heading -->\n";
}

std::string paragraph_block(std::string_view text)
{
    return "<!-- wp:paragraph -->\n<p>" + std::string(text) + "</p>\n<!-- /wp:paragraph -->\n";
}

} // namespace

std::string split_paragraph_blocks(std::string text)
{
    constexpr std::string_view Open = "<!-- wp:paragraph -->";
    constexpr std::string_view Close = "<!-- /wp:paragraph -->";
    constexpr std::string_view Between = "</p>\n<!-- /wp:paragraph -->\n<!-- wp:paragraph -->\n<p>";
    for (std::size_t open = text.find(Open); open != std::string::npos; open = text.find(Open, open)) {
        std::size_t close = text.find(Close, open + Open.size());
        if (close == std::string::npos) {
            break;
        }
        for (std::size_t join = text.find(ParagraphJoin, open + Open.size()); join != std::string::npos && join < close;
             join = text.find(ParagraphJoin, join + Between.size())) {
            text.replace(join, ParagraphJoin.size(), Between);
            close += Between.size() - ParagraphJoin.size();
        }
        open = close + Close.size();
    }
    return text;
}

std::string question_blocks(std::string_view reply)
{
    std::vector<Segment> segments;
    for (const std::string_view line : reply_lines(reply)) {
        add_segments(line, segments);
    }
    const bool any_question =
        std::any_of(segments.begin(), segments.end(), [](const Segment& s) { return s.kind == Segment::Question; });
    if (!any_question) {
        return paragraph_block(newline_to_br(trim_blanks(reply)));
    }
    std::string blocks;
    std::string answer;
    bool in_question = false;
    const auto close_answer = [&] {
        if (!answer.empty()) {
            blocks += paragraph_block(answer);
            answer.clear();
        }
    };
    for (const Segment& segment : segments) {
        if (segment.kind == Segment::Question) {
            close_answer();
            blocks += heading_block(segment.text);
            in_question = true;
        } else if (!in_question) {
            // Text before the first question stands in paragraphs of its own.
            blocks += paragraph_block(segment.text);
        } else if (!segment.text.empty()) {
            answer += (answer.empty() ? "" : "<br>") + std::string(segment.text);
        }
    }
    close_answer();
    return blocks;
}

} // namespace qf
