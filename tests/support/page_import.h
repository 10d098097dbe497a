#pragma once

#include "core/ports/xml_reader.h"
#include "core/text/strings.h"

#include <optional>
#include <string>

namespace qf::test {

// A page's import file as the assembly writes it: the channel, one item with its title, content, excerpt
// (when given) and slug in CDATA sections, a category and a tag, lines ended by "\r\n". `content` is written
// as it stands, so a "]]>" in it must come split over two sections, as the assembly writes it.
inline std::string page_import_file(const std::string& content, const std::optional<std::string>& excerpt = {})
{
    return "<?xml version=\"1.0\"?>\r\n<rss><channel><title>Reviews</title>\r\n<item>\r\n"
           "<title><![CDATA[Best Pots & Pans]]></title>\r\n"
           "<content:encoded><![CDATA[" +
           content + "]]></content:encoded>\r\n" +
           (excerpt ? "<excerpt:encoded><![CDATA[" + *excerpt + "]]></excerpt:encoded>\r\n" : "") +
           "<wp:post_name><![CDATA[Best-Pots-&-Pans]]></wp:post_name>\r\n"
           "<category domain=\"category\" nicename=\"reviews\"><![CDATA[Reviews]]></category>\r\n"
           "<category domain=\"post_tag\" nicename=\"k&amp;h\">Kitchen &amp; Home</category>\r\n"
           "</item></channel></rss>\r\n";
}

// The tree an XML reader gives back for page_import_file(content, excerpt).
inline XmlElement page_import_tree(const std::string& content, const std::optional<std::string>& excerpt = {})
{
    const auto text = [](const char* name, std::string value) {
        XmlElement element;
        element.name = name;
        element.text = std::move(value);
        return element;
    };
    XmlElement item;
    item.name = "item";
    item.children.push_back(text("title", "Best Pots & Pans"));
    item.children.push_back(text("content:encoded", replace_all(content, "]]]]><![CDATA[>", "]]>")));
    if (excerpt) {
        item.children.push_back(text("excerpt:encoded", replace_all(*excerpt, "]]]]><![CDATA[>", "]]>")));
    }
    item.children.push_back(text("wp:post_name", "Best-Pots-&-Pans"));
    XmlElement category = text("category", "Reviews");
    category.attributes = {{"domain", "category"}, {"nicename", "reviews"}};
    item.children.push_back(category);
    XmlElement tag = text("category", "Kitchen & Home");
    tag.attributes = {{"domain", "post_tag"}, {"nicename", "k&h"}};
    item.children.push_back(tag);
    // A line break after the item's start tag and after each element inside it.
    item.text = std::string(item.children.size() + 1, '\n');

    XmlElement channel;
    channel.name = "channel";
    channel.children.push_back(text("title", "Reviews"));
    channel.children.push_back(std::move(item));
    channel.text = "\n";
    XmlElement rss;
    rss.name = "rss";
    rss.children.push_back(std::move(channel));
    return rss;
}

} // namespace qf::test
