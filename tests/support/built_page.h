#pragma once

// A page built the way a run builds it, for publishing: the shipped template filled by the page assembly
// from a page's a-output.txt and details.txt, five real JPEG pictures copied under their stamped names and
// the import files written.

#include "support/assembly_page.h"
#include "support/pictures_on_disk.h"

#include <string>

namespace qf::test {

// `opening`: the page's opening paragraph; `product_title`: the start of each product's title;
// `first_make`: the shortened title of the first product (the others are "Make N").
inline void build_page(AssemblyPage& page, const std::string& title, const std::string& opening = "Why these five.",
                       const std::string& product_title = "Product ", const std::string& first_make = "Make 0")
{
    page.write_template(read_file(std::filesystem::path(QUILLFORGE_DATA) / "template-1.xml").value_or(""));
    std::vector<std::string> output = {"H1-title=" + title,           "H1-paragraph=" + opening,
                                       "H-2-title.=What to look for", "paragraph-1=Size and weight.",
                                       "H-3-title.=How we test",      "paragraph-2=By hand."};
    std::vector<std::string> details;
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i);
        output.push_back("pshorttitle" + n + "=" + (i == 0 ? first_make : "Make " + n));
        output.push_back("ponelinebestfor" + n + "=Best for " + n);
        output.push_back("pshortreview" + n + "=Review of product " + n);
        details.push_back("pdtitle" + n + "=" + product_title + n + " title");
        details.push_back("palinky" + n + "=https://amzn.to/" + n);
        write_jpeg(page.page_folder / ("image-" + n + ".jpg"), 320 + 40 * i, 240);
    }
    output.push_back("misc-summary=Questions? Answers.");
    page.write_output(output);
    page.write_details(details);
    page.assembler.fill_page_template(page.page_folder);
    page.assembler.place_pictures(page.page_folder, page.final_folder);
    page.assembler.finish_page(1, page.page_folder, page.final_folder);
}

} // namespace qf::test
