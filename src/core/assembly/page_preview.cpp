/*
 * Turns the first item of an import file into a standalone HTML page for display. The title and
 * content are cut out of their CDATA sections by plain text search, not by an XML parser, so both
 * must be written exactly as the search expects. The content then has the picture folder's address
 * removed and goes unescaped into a fixed page frame.
 */
#include "core/assembly/page_preview.h"

#include "core/text/html_text.h"
#include "core/text/strings.h"

namespace qf {

namespace {

// The text of the CDATA section right after `tag` (the first one from `from`), with the sections a "]]>"
// inside the text was split into joined again.
std::optional<std::string> cdata_after(std::string_view text, std::string_view tag, std::size_t from)
{
    const std::size_t at = text.find(tag, from);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    constexpr std::string_view Open = "<![CDATA[";
    std::size_t start = at + tag.size();
    // The section must follow the tag with no blank between; otherwise the result is nullopt, and
    // a later occurrence of the tag is not tried.
    if (text.substr(start, Open.size()) != Open) {
        return std::nullopt;
    }
    start += Open.size();
    // Searching for "]]>" alone would stop at a split inside the text; there "<![CDATA[" follows
    // it, not the end tag.
    const std::string close = "]]></" + std::string(tag.substr(1));
    const std::size_t end = text.find(close, start);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    // For example, "a]]]]><![CDATA[>b" becomes "a]]>b" again.
    return replace_all(std::string(text.substr(start, end - start)), "]]]]><![CDATA[>", "]]>");
}

// Pictures without an address are hidden, so they show no broken image.
constexpr const char* PreviewStyle =
    "body{font-family:Georgia,'Times New Roman',serif;font-size:16px;line-height:1.6;color:#222;"
    "max-width:820px;margin:0 auto;padding:24px 28px;background:#fff}"
    "h1{font-family:Arial,Helvetica,sans-serif;font-size:28px;line-height:1.25;margin:0 0 18px}"
    "h2,h3{font-family:Arial,Helvetica,sans-serif}img{max-width:100%}"
    "img:not([src]),img[src='']{display:none}"
    "a.wp-block-button__link,.wp-block-button a{display:inline-block;background:#1a5fb4;color:#fff;"
    "padding:6px 14px;border-radius:4px;text-decoration:none}";

} // namespace

std::optional<PagePreview> page_preview(std::string_view import_text, std::string_view picture_folder_address)
{
    const std::size_t item = import_text.find("<item>");
    if (item == std::string_view::npos) {
        return std::nullopt;
    }
    auto content = cdata_after(import_text, "<content:encoded>", item);
    if (!content) {
        return std::nullopt;
    }
    PagePreview preview;
    // Searching from the item passes over any title before it; a missing title leaves an empty
    // heading, while missing content gives no preview.
    preview.title = cdata_after(import_text, "<title>", item).value_or("");
    if (!picture_folder_address.empty()) {
        content = replace_all(std::move(*content), std::string(picture_folder_address), "");
    }
    const std::string title = attribute_value(preview.title);
    // Nothing leaves the machine: no script runs, and only pictures from the base folder and inline styles
    // load.
    preview.html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                   "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src file: data:; "
                   "style-src 'unsafe-inline'\">"
                   "<title>" +
                   title + "</title><style>" + PreviewStyle + "</style></head>\n<body>\n<h1>" + title + "</h1>\n" +
                   *content + "\n</body></html>\n";
    return preview;
}

} // namespace qf
