#include "core/assembly/page_text.h"

#include "core/files/working_files.h"
#include "core/text/html_text.h"
#include "core/text/strings.h"

#include <algorithm>
#include <bitset>
#include <optional>

namespace qf {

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

// The quote of the attribute value that a place in a text stands in (0: none), read forward through the text:
// each character is read once, however many places are asked about, so that filling a page costs its length
// and not its length for every token. The text back to the nearest "<" or ">" decides: after ">" or a "<"
// that opens no tag (a CDATA section, a comment, a lone "<") no value is open; inside a tag the quotes since
// its "<" open and close a value.
class QuoteReader
{
public:
    // Reads `head`, the text before the first part, from its last "<" or ">" on.
    explicit QuoteReader(std::string_view head = {})
    {
        const auto last = head.find_last_of("<>");
        if (last != std::string_view::npos) {
            read(head.substr(last));
        }
    }

    // Reads the next part of the text.
    void read(std::string_view part)
    {
        for (const char c : part) {
            if (c == '<') {
                m_state = State::AfterOpen;
                m_quote = 0;
            } else if (c == '>') {
                m_state = State::Outside;
                m_quote = 0;
            } else if (m_state == State::AfterOpen) {
                m_state = is_letter(c) ? State::InTag : State::Outside;
            } else if (m_state == State::InTag) {
                if (m_quote == 0 && (c == '"' || c == '\'')) {
                    m_quote = c;
                } else if (c == m_quote) {
                    m_quote = 0;
                }
            }
        }
    }

    // The quote that the place after the text read so far stands in.
    char quote() const { return m_quote; }

private:
    enum class State { Outside, AfterOpen, InTag };
    State m_state = State::Outside;
    char m_quote = 0;
};

} // namespace

std::string xml_value(std::string_view value, XmlPlace place)
{
    if (place == XmlPlace::Cdata) {
        return replace_all(std::string(value), CdataClose, CdataSplit);
    }
    return escaped_text(value);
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
    QuoteReader quotes;
    std::size_t read_to = 0;
    std::size_t from = 0;
    while (hit != std::string::npos) {
        // The occurrence itself is not read for places: its text is replaced by a value that leaves the place
        // as it was. Quotes are read in the text as it was, earlier occurrences included.
        place = read_places(text, from, hit, place);
        quotes.read(std::string_view(text).substr(read_to, hit - read_to));
        read_to = hit;
        const char quote = place == XmlPlace::Comment ? 0 : quotes.quote();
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
    // The text before the stretch is read for quotes once, back to its last "<" or ">".
    QuoteReader quotes(as_xml ? std::string_view(m_text).substr(0, m_start) : std::string_view());
    std::size_t read_to = 0;
    std::size_t from = 0;
    while (hit != std::string::npos) {
        filled.append(m_stretch, from, hit - from);
        if (as_xml) {
            // Read as replace_all_xml reads the whole text: the occurrence itself is passed over.
            place = read_places(m_stretch, from, hit, place);
            quotes.read(std::string_view(m_stretch).substr(read_to, hit - read_to));
            read_to = hit;
            filled.append(placed.at(place, place == XmlPlace::Comment ? 0 : quotes.quote()));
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

} // namespace qf
