#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qf {

// A built page as a reader of the website would see it, made from its import file for the browser pane.
struct PagePreview
{
    std::string title;
    // A whole HTML document: the title as a heading, then the page's content. The pictures' addresses on
    // the website are made relative, so that with the final output folder as the base they show the copies
    // made for upload. It allows no script and no load from the network.
    std::string html;
};

// The preview of the page in `import_text` (an import file: the first item's title and content). Nothing
// when the file holds no item content. `picture_folder_address` is the website's picture folder the page
// was built with ("Website Images Folder:"); empty leaves the addresses as they are.
std::optional<PagePreview> page_preview(std::string_view import_text, std::string_view picture_folder_address);

} // namespace qf
