#include "core/assembly/page_template.h"
#include "core/assembly/page_assembler.h"

#include "core/files/line_file.h"
#include "core/files/product_facts.h"
#include "core/ports/form.h"
#include "core/ports/text_decoder.h"
#include "core/run/activity_log.h"
#include "core/run/session_state.h"
#include "core/text/encoding.h"
#include "core/text/html_text.h"
#include "core/text/strings.h"

#include <algorithm>
#include <bitset>
#include <optional>
#include <regex>
#include <vector>

namespace qf {

namespace fs = std::filesystem;

namespace {

using files::ProductSlots;
constexpr std::string_view DivJoin = "</div></div></div><div class=";
constexpr std::string_view ParagraphJoin = "</p><p>";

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
        for (const char* page_token : {"H1-title.", "H1-paragraph", "H-2-title.", "paragraph-1", "H-3-title.",
                                       "paragraph-2", "Answer-1", "**CHANGEPOSTID**", "**LINKTITLE**", "**DOMAINONLY**",
                                       "**LINK-TITLE-ONLY**", "**POSTDATE**", "**POSTDATEGMT**", "**PUBDATE**",
                                       "**EXCERPT**", "**DISCLOSURE**", "**QUESTION-BLOCKS**", "**FACTS-TABLE**"}) {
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

constexpr std::string_view CdataOpen = "<![CDATA[";
constexpr std::string_view CdataClose = "]]>";
constexpr std::string_view CommentOpen = "<!--";
constexpr std::string_view CommentClose = "-->";
constexpr std::string_view CdataSplit = "]]]]><![CDATA[>";

// Reads text[from, to) starting at `place` and answers the place at `to`; `noted(at, place)` is told of
// each change, `at` being the position just past the marker that made it. Only markers wholly inside
// [from, to) count.
template <class Noted>
XmlPlace read_places(std::string_view text, std::size_t from, std::size_t to, XmlPlace place, Noted&& noted)
{
    const std::string_view part = text.substr(0, to);
    std::size_t at = from;
    for (;;) {
        if (place == XmlPlace::Text) {
            // Both openings start with "<!": one search over the text, whatever the number of sections.
            std::size_t open = part.find("<!", at);
            while (open != std::string_view::npos && !part.substr(open).starts_with(CdataOpen) &&
                   !part.substr(open).starts_with(CommentOpen)) {
                open = part.find("<!", open + 1);
            }
            if (open == std::string_view::npos) {
                return place;
            }
            const bool cdata = part.substr(open).starts_with(CdataOpen);
            at = open + (cdata ? CdataOpen : CommentOpen).size();
            place = cdata ? XmlPlace::Cdata : XmlPlace::Comment;
        } else {
            const std::string_view close = place == XmlPlace::Cdata ? CdataClose : CommentClose;
            const std::size_t end = part.find(close, at);
            if (end == std::string_view::npos) {
                return place;
            }
            at = end + close.size();
            place = XmlPlace::Text;
        }
        noted(at, place);
    }
}

XmlPlace read_places(std::string_view text, std::size_t from, std::size_t to, XmlPlace place)
{
    return read_places(text, from, to, place, [](std::size_t, XmlPlace) {});
}

// A value written once for each kind of place, made when first needed. Inside a tag's quoted attribute
// (an HTML attribute of the content in a CDATA section, or an XML attribute) it is written for the
// attribute, so that a quote or "<" in it cannot end the attribute or the tag.
class PlacedValue
{
public:
    explicit PlacedValue(std::string_view value) : m_value(value) {}

    const std::string& at(XmlPlace place, char quote = 0)
    {
        if (quote != 0 && place != XmlPlace::Comment) {
            // An attribute's value holds no ">", so no "]]>" either: the same text serves in CDATA.
            std::optional<std::string>& written = quote == '"' ? m_in_double_quotes : m_in_single_quotes;
            if (!written) {
                written = attribute_value(m_value, quote);
            }
            return *written;
        }
        const bool cdata = place == XmlPlace::Cdata;
        std::optional<std::string>& written = cdata ? m_in_cdata : m_elsewhere;
        if (!written) {
            written = xml_value(m_value, place);
        }
        return *written;
    }

private:
    std::string_view m_value;
    std::optional<std::string> m_in_cdata;
    std::optional<std::string> m_elsewhere;
    std::optional<std::string> m_in_double_quotes;
    std::optional<std::string> m_in_single_quotes;
};

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The quote of the attribute value that a tag's text (from its "<" to a place inside it) leaves open; 0 when
// the place is not inside a quoted value, or the "<" opens no tag (a CDATA section, a comment).
char open_quote(std::string_view tag)
{
    if (tag.size() < 2 || !is_letter(tag[1])) {
        return 0;
    }
    char quote = 0;
    for (const char c : tag.substr(1)) {
        if (quote == 0 && (c == '"' || c == '\'')) {
            quote = c;
        } else if (c == quote) {
            quote = 0;
        }
    }
    return quote;
}

// The quote of the attribute value that the place after `head` + `text` stands in (0: none). Only the text
// back to the nearest "<" or ">" is read; `head` (the text before `text`) only when `text` has neither.
char attribute_quote(std::string_view head, std::string_view text)
{
    const auto in_text = text.find_last_of("<>");
    if (in_text != std::string_view::npos) {
        return text[in_text] == '<' ? open_quote(text.substr(in_text)) : 0;
    }
    const auto in_head = head.find_last_of("<>");
    if (in_head == std::string_view::npos || head[in_head] == '>') {
        return 0;
    }
    return open_quote(std::string(head.substr(in_head)) + std::string(text));
}

} // namespace

std::string xml_value(std::string_view value, XmlPlace place)
{
    if (place == XmlPlace::Cdata) {
        return replace_all(std::string(value), CdataClose, CdataSplit);
    }
    return escaped_text(value);
}

namespace {

// The stretch [at, at + size) of a mark, widened to its whole line, line break included, when nothing
// but blanks stands beside it there.
std::pair<std::size_t, std::size_t> mark_span(std::string_view text, std::size_t at, std::size_t size)
{
    std::size_t from = at;
    while (from > 0 && (text[from - 1] == ' ' || text[from - 1] == '\t')) {
        --from;
    }
    std::size_t to = at + size;
    while (to < text.size() && (text[to] == ' ' || text[to] == '\t')) {
        ++to;
    }
    const bool line_start = from == 0 || text[from - 1] == '\n';
    if (line_start && text.substr(to).starts_with("\r\n")) {
        return {from, to + 2};
    }
    if (line_start && (to == text.size() || text[to] == '\n')) {
        return {from, std::min(to + 1, text.size())};
    }
    return {at, at + size};
}

} // namespace

namespace {

// Where the encoding's name stands in the XML declaration that opens `text` (after a byte order mark at
// most): <?xml version="1.0" encoding="..."?>; nullopt without one.
std::optional<std::pair<std::size_t, std::size_t>> declared_encoding(std::string_view text)
{
    const std::size_t from = text.starts_with(Utf8Bom) ? Utf8Bom.size() : 0;
    if (text.compare(from, 5, "<?xml") != 0) {
        return std::nullopt;
    }
    const auto close = text.find("?>", from);
    const auto name = text.find("encoding", from);
    if (close == std::string_view::npos || name == std::string_view::npos || name > close) {
        return std::nullopt;
    }
    const auto quote = text.find_first_of("\"'", name);
    if (quote == std::string_view::npos || quote > close) {
        return std::nullopt;
    }
    const auto end = text.find(text[quote], quote + 1);
    if (end == std::string_view::npos || end > close) {
        return std::nullopt;
    }
    return std::make_pair(quote + 1, end - quote - 1);
}

// The names under which a template may declare the Western code page that the old editors saved in.
bool western_code_page(std::string_view lower)
{
    static constexpr std::string_view Names[] = {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso_8859-1",
                                                 "iso8859-1",    "latin1", "latin-1",  "us-ascii",   "ascii"};
    return std::find(std::begin(Names), std::end(Names), lower) != std::end(Names);
}

// The line (from 1) that byte `at` stands on.
std::size_t line_of(std::string_view text, std::size_t at)
{
    return 1 + static_cast<std::size_t>(std::count(
                   text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(at, text.size())), '\n'));
}

// The first line that is not UTF-8 (a sequence of it never holds a line feed); 0 when every line is.
std::size_t first_line_not_utf8(std::string_view text)
{
    std::size_t line = 1;
    for (std::size_t start = 0; start <= text.size(); ++line) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (!is_utf8(text.substr(start, end - start))) {
            return line;
        }
        start = end + 1;
    }
    return 0;
}

} // namespace

TemplateText read_template_text(std::string bytes, const TextDecoder& decoder, std::string_view file_name)
{
    TemplateText read;
    const std::string name(file_name);
    const auto declaration = declared_encoding(bytes);
    const std::string encoding = declaration ? bytes.substr(declaration->first, declaration->second) : std::string();
    const std::string lower = lower_ascii(encoding);
    if (!declaration || lower == "utf-8" || lower == "utf8") {
        if (const std::size_t line = first_line_not_utf8(bytes); line != 0) {
            read.problem = name + (declaration ? " says it is UTF-8, but" : " is not UTF-8 and names no encoding:") +
                           " line " + std::to_string(line) +
                           " holds bytes that are not UTF-8. Save it as UTF-8, or name the encoding it is in on its "
                           "first line, such as <?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>.";
            return read;
        }
        read.text = std::move(bytes);
        return read;
    }
    if (western_code_page(lower)) {
        read.text = windows_1252_to_utf8(bytes);
    } else {
        DecodedText decoded = decoder.to_utf8(bytes, encoding);
        if (!decoded.known_encoding) {
            read.problem = name + " names the encoding " + encoding +
                           ", which this system cannot read. Save it as UTF-8, or in an encoding the system knows.";
            return read;
        }
        if (!decoded.utf8) {
            read.problem = name + " names the encoding " + encoding + ", but line " +
                           std::to_string(line_of(bytes, decoded.first_bad_byte)) + " holds bytes that are not " +
                           encoding + ". Save it in the encoding it names, or as UTF-8.";
            return read;
        }
        read.text = std::move(*decoded.utf8);
    }
    // The pages are UTF-8 and say so.
    if (const auto converted = declared_encoding(read.text)) {
        read.text.replace(converted->first, converted->second, "UTF-8");
    }
    read.declared = encoding;
    return read;
}

std::string settle_product_blocks(std::string text, const std::array<bool, 5>& on_page)
{
    for (std::size_t slot = 0; slot < on_page.size(); ++slot) {
        const std::string open = "<!--product-" + std::to_string(slot + 1) + "-->";
        const std::string close = "<!--/product-" + std::to_string(slot + 1) + "-->";
        for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
            const std::size_t end = text.find(close, at + open.size());
            const auto [open_from, open_to] = mark_span(text, at, open.size());
            if (end == std::string::npos) {
                text.erase(open_from, open_to - open_from);
                at = open_from;
                continue;
            }
            const auto [close_from, close_to] = mark_span(text, end, close.size());
            if (on_page[slot]) {
                text.erase(close_from, close_to - close_from);
                text.erase(open_from, open_to - open_from);
            } else {
                text.erase(open_from, close_to - open_from);
            }
            at = open_from;
        }
        // Closing marks left without an opening one.
        for (std::size_t at = text.find(close); at != std::string::npos; at = text.find(close, at)) {
            const auto [from, to] = mark_span(text, at, close.size());
            text.erase(from, to - from);
            at = from;
        }
    }
    return text;
}

namespace {

bool is_blank_char(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where the element that held only the picture removed at `at` starts and ends, when the start tag just
// before `at` and the end tag just after it (blanks between them allowed) are of one of the elements that
// frame a picture: the link around it, its figure or paragraph. nullopt when something else stands there.
std::optional<std::pair<std::size_t, std::size_t>> emptied_frame(std::string_view text, std::size_t at)
{
    static constexpr std::string_view Frames[] = {"a", "figure", "p", "div", "span"};
    std::size_t before = at;
    while (before > 0 && is_blank_char(text[before - 1])) {
        --before;
    }
    std::size_t after = at;
    while (after < text.size() && is_blank_char(text[after])) {
        ++after;
    }
    if (before == 0 || text[before - 1] != '>' || text.substr(after, 2) != "</") {
        return std::nullopt;
    }
    const std::size_t open = text.rfind('<', before - 1);
    if (open == std::string_view::npos) {
        return std::nullopt;
    }
    for (const std::string_view name : Frames) {
        const std::string close = "</" + std::string(name) + ">";
        const std::string_view start = text.substr(open + 1, before - open - 2); // between "<" and ">"
        const bool opens = start.size() >= name.size() && lower_ascii(start.substr(0, name.size())) == name &&
                           (start.size() == name.size() || is_blank_char(start[name.size()]));
        if (opens && lower_ascii(text.substr(after, close.size())) == close) {
            return std::make_pair(open, after + close.size());
        }
    }
    return std::nullopt;
}

} // namespace

namespace {

// The image block ("<!-- wp:image ... -->" to "<!-- /wp:image -->" and the line break after it) around `at`
// when no picture is left in it; nullopt otherwise.
std::optional<std::pair<std::size_t, std::size_t>> emptied_image_block(std::string_view text, std::size_t at)
{
    constexpr std::string_view Open = "<!-- wp:image";
    constexpr std::string_view Close = "<!-- /wp:image -->";
    const std::size_t open = text.rfind(Open, at);
    if (open == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t close = text.find(Close, open);
    if (close == std::string_view::npos || close < at) {
        return std::nullopt;
    }
    const std::string_view inside = text.substr(open, close - open);
    if (inside.find("<img") != std::string_view::npos || inside.find("<IMG") != std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t end = close + Close.size();
    end += text.substr(end, 2) == "\r\n" ? 2 : text.substr(end, 1) == "\n" ? 1 : 0;
    return std::make_pair(open, end);
}

} // namespace

std::string drop_unfilled_block_sizes(std::string text)
{
    constexpr std::string_view Open = "<!-- wp:";
    constexpr std::string_view Close = "-->";
    // An attribute with a size token as its value, and the comma that parts it from the next (or the one
    // before, when it is the last).
    static const std::regex unfilled(R"re(\s*"[^"]*"\s*:\s*(ww300|hh169|ww522|hh260)-[1-5]\s*(,|(?=\})))re");
    static const std::regex trailing_comma(R"re(,\s*\})re");
    std::string built;
    std::size_t done = 0;
    for (std::size_t open = text.find(Open); open != std::string::npos; open = text.find(Open, open + Open.size())) {
        const std::size_t close = text.find(Close, open);
        if (close == std::string::npos) {
            break;
        }
        const std::string comment = text.substr(open, close - open);
        if (comment.find("ww") == std::string::npos && comment.find("hh") == std::string::npos) {
            continue;
        }
        std::string mended = std::regex_replace(comment, unfilled, "");
        if (mended == comment) {
            continue;
        }
        mended = std::regex_replace(mended, trailing_comma, "}");
        built.append(text, done, open - done).append(mended);
        done = close;
    }
    if (done == 0) {
        return text;
    }
    built.append(text, done, std::string::npos);
    return built;
}

std::string remove_picture_elements(std::string text)
{
    for (int k = 1; k <= ProductSlots; ++k) {
        for (const std::string& token :
             {"image-" + std::to_string(k) + "-small", "image-" + std::to_string(k) + "-big"}) {
            for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at)) {
                const std::size_t open = text.find_last_of("<>", at);
                const std::size_t close = text.find('>', at);
                const bool in_img = open != std::string::npos && text[open] == '<' && close != std::string::npos &&
                                    (text.compare(open, 4, "<img") == 0 || text.compare(open, 4, "<IMG") == 0);
                if (!in_img) {
                    at += token.size();
                    continue;
                }
                text.erase(open, close + 1 - open);
                at = open;
                // The link that held only the picture goes with it (an empty link would still be a link to
                // the store), and so does the figure or paragraph left with nothing in it.
                while (const auto frame = emptied_frame(text, at)) {
                    text.erase(frame->first, frame->second - frame->first);
                    at = frame->first;
                }
                // An image block left without its picture (only its caption) goes whole: the editor would
                // find it broken and the reader would see a caption under nothing.
                if (const auto block = emptied_image_block(text, at)) {
                    text.erase(block->first, block->second - block->first);
                    at = block->first;
                }
            }
        }
    }
    return text;
}

std::vector<PictureTokenLeft> picture_tokens_left(std::string_view page)
{
    std::vector<PictureTokenLeft> left;
    for (int k = 1; k <= ProductSlots; ++k) {
        const std::string n = std::to_string(k);
        for (const std::string& token :
             {"image-" + n + "-small", "image-" + n + "-big", "ww300-" + n, "hh169-" + n, "ww522-" + n, "hh260-" + n}) {
            if (page.find(token) != std::string_view::npos) {
                left.push_back({k, token});
            }
        }
    }
    return left;
}

std::string replace_all_xml(std::string text, std::string_view token, std::string_view value)
{
    std::size_t hit = token.empty() ? std::string::npos : text.find(token);
    if (hit == std::string::npos) {
        return text;
    }
    PlacedValue placed(value);
    std::string filled;
    filled.reserve(text.size() + value.size());
    XmlPlace place = XmlPlace::Text;
    std::size_t from = 0;
    while (hit != std::string::npos) {
        // The occurrence itself is not read: its text is replaced by a value that leaves the place as it was.
        place = read_places(text, from, hit, place);
        const char quote = place == XmlPlace::Comment ? 0 : attribute_quote({}, std::string_view(text).substr(0, hit));
        filled.append(text, from, hit - from).append(placed.at(place, quote));
        from = hit + token.size();
        hit = text.find(token, from);
    }
    filled.append(text, from, std::string::npos);
    return filled;
}

void PageText::assign(std::string text)
{
    m_text = std::move(text);
    m_stretch.clear();
    m_start = 0;
    m_end = 0;
    m_joined = true;
    m_stretch_found = false;
    m_place_changes.clear();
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
    // No marker can hold the first character of a token, so the start never lies inside one.
    m_place_changes.clear();
    read_places(whole, 0, m_start, XmlPlace::Text,
                [this](std::size_t at, XmlPlace place) { m_place_changes.emplace_back(at, place); });
}

XmlPlace PageText::place_at_stretch_start() const
{
    const auto after = std::upper_bound(m_place_changes.begin(), m_place_changes.end(), m_start,
                                        [](std::size_t at, const auto& change) { return at < change.first; });
    return after == m_place_changes.begin() ? XmlPlace::Text : std::prev(after)->second;
}

void PageText::widen_stretch(std::size_t before, std::size_t after)
{
    before = std::min(before, m_start);
    // The stretch is read for places from its start on: a start inside a marker would hide it, so the
    // start moves back to the beginning of a marker that it would cut.
    for (bool moved = true; moved && before < m_start;) {
        moved = false;
        const std::size_t start = m_start - before;
        const std::size_t low = start >= CdataOpen.size() ? start - CdataOpen.size() : 0;
        const std::string around = m_text.substr(low, m_start - low) + m_stretch.substr(0, CdataOpen.size());
        for (const std::string_view marker : {CdataOpen, CdataClose, CommentOpen, CommentClose}) {
            for (std::size_t at = low; at < start; ++at) {
                if (at + marker.size() > start && around.compare(at - low, marker.size(), marker) == 0) {
                    before = m_start - at;
                    moved = true;
                    break;
                }
            }
            if (moved) {
                break;
            }
        }
    }
    m_stretch.insert(0, m_text, m_start - before, before);
    m_start -= before;
    after = std::min(after, m_text.size() - m_end);
    m_stretch.append(m_text, m_end, after);
    m_end += after;
}

void PageText::replace_token(std::string_view token, std::string_view value, bool as_xml)
{
    if (token.empty()) {
        return;
    }
    if (!vocabulary().contains(token)) {
        // A token outside the vocabulary may stand anywhere: the whole text is searched, and the
        // stretch is looked for again afterwards.
        if (text().find(token) != std::string::npos) {
            assign(as_xml ? replace_all_xml(std::move(m_text), token, value)
                          : replace_all(std::move(m_text), token, value));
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
    PlacedValue placed(value);
    XmlPlace place = as_xml ? place_at_stretch_start() : XmlPlace::Text;
    std::size_t from = 0;
    while (hit != std::string::npos) {
        filled.append(m_stretch, from, hit - from);
        if (as_xml) {
            // Read as replace_all_xml reads the whole text: the occurrence itself is passed over.
            place = read_places(m_stretch, from, hit, place);
            const char quote = place == XmlPlace::Comment ? 0
                                                          : attribute_quote(std::string_view(m_text).substr(0, m_start),
                                                                            std::string_view(m_stretch).substr(0, hit));
            filled.append(placed.at(place, quote));
        } else {
            filled.append(value);
        }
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

std::string facts_table(const std::array<ProductFactsRow, ProductSlots>& products)
{
    auto label_of = [](const std::string& row) {
        auto [label, value] = detail_label_value(row);
        return value.empty() ? std::string() : label;
    };
    // The labels in the order they first appear, with the number of products that have each.
    std::vector<std::pair<std::string, int>> labels;
    for (const auto& product : products) {
        std::vector<std::string> own;
        for (const auto& row : product.details) {
            const std::string label = label_of(row);
            if (label.empty() || std::find(own.begin(), own.end(), label) != own.end()) {
                continue;
            }
            own.push_back(label);
            const auto known =
                std::find_if(labels.begin(), labels.end(), [&](const auto& l) { return l.first == label; });
            if (known == labels.end()) {
                labels.emplace_back(label, 1);
            } else {
                ++known->second;
            }
        }
    }
    std::vector<std::string> shared;
    for (const auto& [label, count] : labels) {
        if (count >= 2 && shared.size() < 3) {
            shared.push_back(label);
        }
    }

    std::string rows;
    for (const auto& product : products) {
        if (product.name.empty() && product.brand.empty()) {
            continue;
        }
        rows += "<tr><td>";
        const std::string name = attribute_value(product.name);
        rows += product.link.empty() ? name
                                     : "<a href=\"" + attribute_value(product.link) +
                                           "\" rel=\"nofollow sponsored noopener\" target=\"_blank\">" + name + "</a>";
        rows += "</td><td>" + attribute_value(product.brand) + "</td>";
        for (const auto& label : shared) {
            std::string value;
            for (const auto& row : product.details) {
                if (label_of(row) == label) {
                    value = row.substr(label.size() + 2);
                    break;
                }
            }
            rows += "<td>" + attribute_value(value) + "</td>";
        }
        rows += "</tr>";
    }
    if (rows.empty()) {
        return {};
    }
    // A table block as the editor writes one, so that the theme styles it and the editor shows it as a block.
    std::string head = "<!-- wp:table {\"className\":\"review-facts\"} -->\n<figure class=\"wp-block-table "
                       "review-facts\"><table><thead><tr><th>Product</th><th>Brand</th>";
    for (const auto& label : shared) {
        head += "<th>" + attribute_value(label) + "</th>";
    }
    return head + "</tr></thead><tbody>" + rows + "</tbody></table></figure>\n<!-- /wp:table -->";
}

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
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
